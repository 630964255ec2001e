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

void ScriptedValueEditors::runInt(IntValueEditor &editor)
{
    Opening opening{Opening::Kind::Int, editor.title(),       editor.txtMin(), editor.txtMax(),
                    QString(),          editor.txtOptValue(), false,           QString()};
    Entry entry;
    if (next(entry)) {
        if (entry.modeIndex >= 0)
            editor.selectMode(entry.modeIndex);
        editor.setTxtOptValue(entry.text);
        opening.accepted = editor.ok(m_messages);
    }
    if (!opening.accepted)
        editor.cancel();
    opening.result = editor.resultText();
    m_openings.append(opening);
}

void ScriptedValueEditors::runBin(BinValueEditor &editor)
{
    Opening opening{Opening::Kind::Bin, editor.title(),    QString(), QString(),
                    editor.txtLen(),    editor.txtValue(), false,     QString()};
    Entry entry;
    if (next(entry)) {
        editor.setTxtValue(entry.text);
        opening.accepted = editor.ok(m_messages);
    }
    if (!opening.accepted)
        editor.cancel();
    opening.result = editor.resultText();
    m_openings.append(opening);
}

void ScriptedValueEditors::runStr(StrValueEditor &editor)
{
    Opening opening{Opening::Kind::Str, editor.title(),    QString(), QString(),
                    editor.txtLen(),    editor.txtValue(), false,     QString()};
    Entry entry;
    if (next(entry)) {
        if (entry.modeIndex >= 0)
            editor.selectMode(entry.modeIndex);
        editor.setTxtValue(entry.text);
        opening.accepted = editor.ok(m_messages);
    }
    if (!opening.accepted)
        editor.cancel();
    opening.result = editor.resultText();
    m_openings.append(opening);
}

} // namespace modcfg
