#include "valueeditor.h"

namespace modcfg {

ValueEditor::ValueEditor(QObject *parent)
    : QObject(parent)
    , m_title(QStringLiteral("Value edit"))
{
}

void ValueEditor::cancel() {}

void ValueEditor::setField(QString &field, const QString &text)
{
    field = text;
    emit changed();
}

} // namespace modcfg
