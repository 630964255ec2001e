#pragma once

#include <QList>
#include <QString>

#include "valueeditors.h"

namespace modcfg {

class Messages;

// Value editors without a window, for tests and the command line: each
// opening takes the next queued entry, types its text into the value box
// (after selecting its mode button, when one is given) and presses OK. When
// the editor refuses the entry (it then shows "Wrong value entered" through
// messages) or no entry is queued, Cancel is pressed, so the result text
// stays the start value. Every opening is recorded with what the editor
// showed when it opened.
class ScriptedValueEditors : public ValueEditors
{
public:
    struct Opening
    {
        enum class Kind { Int, Bin, Str } kind;
        QString title;
        QString min;           // integer editor: txtMin
        QString max;           // integer editor: txtMax
        QString len;           // binary and string editors: txtLen
        QString value;         // the value box as opened
        bool accepted = false; // OK took the typed text
        QString result;        // the result text when the editor was hidden
    };

    explicit ScriptedValueEditors(Messages &messages);

    // modeIndex: the mode button to select before typing, -1 for none.
    void enqueue(const QString &text, int modeIndex = -1);
    int pending() const { return int(m_queue.size()); }
    // Forgets the queued entries and the openings recorded.
    void clear()
    {
        m_queue.clear();
        m_openings.clear();
    }
    const QList<Opening> &openings() const { return m_openings; }

    void runInt(IntValueEditor &editor) override;
    void runBin(BinValueEditor &editor) override;
    void runStr(StrValueEditor &editor) override;

private:
    struct Entry
    {
        QString text;
        int modeIndex = -1;
    };

    bool next(Entry &entry);
    template<typename Editor, typename SetValue>
    void run(Editor &editor, Opening opening, SetValue setValue);

    Messages &m_messages;
    QList<Entry> m_queue;
    QList<Opening> m_openings;
};

} // namespace modcfg
