/*
 * Plays queued entries into the integer, binary and string editors where a dialog would wait for a
 * person. The three overrides snapshot the editor's fields into an Opening, then the shared
 * template takes one entry, types it and presses OK or Cancel. Entries must be queued before the
 * call that uses them and go out first in, first out, whatever kind of editor asks.
 */
#include "scriptedvalueeditors.h"

#include "binvalueeditor.h"
#include "intvalueeditor.h"
#include "strvalueeditor.h"

namespace modcfg {

ScriptedValueEditors::ScriptedValueEditors(Messages &messages)
    : m_messages(messages)
{
}

void ScriptedValueEditors::enqueue(const QString &text, int modeIndex)
{
    m_queue.append(Entry{text, modeIndex});
}

bool ScriptedValueEditors::next(Entry &entry)
{
    if (m_queue.isEmpty())
        return false;
    entry = m_queue.takeFirst();
    return true;
}

template<typename Editor, typename SetValue>
void ScriptedValueEditors::run(Editor &editor, Opening opening, SetValue setValue)
{
    // Types the next queued text and presses OK; a refused entry, or none
    // queued, is Cancel, which leaves the start value as the result.
    Entry entry;
    if (next(entry)) {
        // The mode goes first because StrValueEditor converts its box on a mode change, which
        // would also convert text typed earlier. For an editor without selectMode() this branch is
        // not compiled and the index is ignored.
        if constexpr (requires { editor.selectMode(0); }) {
            if (entry.modeIndex >= 0)
                editor.selectMode(entry.modeIndex);
        }
        setValue(entry.text);
        opening.accepted = editor.ok(m_messages);
    }
    if (!opening.accepted)
        editor.cancel();
    opening.result = editor.resultText();
    m_openings.append(opening);
}

void ScriptedValueEditors::runInt(IntValueEditor &editor)
{
    // The Opening is built before run() types anything, so its value field holds the box as
    // opened.
    run(editor,
        {Opening::Kind::Int, editor.title(), editor.txtMin(), editor.txtMax(), QString(),
         editor.txtOptValue(), false, QString()},
        [&](const QString &text) { editor.setTxtOptValue(text); });
}

void ScriptedValueEditors::runBin(BinValueEditor &editor)
{
    run(editor,
        {Opening::Kind::Bin, editor.title(), QString(), QString(), editor.txtLen(),
         editor.txtValue(), false, QString()},
        [&](const QString &text) { editor.setTxtValue(text); });
}

void ScriptedValueEditors::runStr(StrValueEditor &editor)
{
    run(editor,
        {Opening::Kind::Str, editor.title(), QString(), QString(), editor.txtLen(),
         editor.txtValue(), false, QString()},
        [&](const QString &text) { editor.setTxtValue(text); });
}

} // namespace modcfg
