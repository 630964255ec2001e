#pragma once

// Message boxes as the technician sees them: the application's title as
// caption, no icon, OK only or OK and Cancel, the text shown as plain text
// exactly as given (a module's reply may hold anything). A text too long for
// the screen comes in a MessageListBox instead, which scrolls.

#include <QString>

#include "messages.h"

class QWidget;

namespace modcfg {

inline const QString AppTitle = QStringLiteral("modcfg");

class QtMessages : public Messages
{
public:
    // parent (may be nullptr) is the window the boxes are modal to; it must
    // outlive this object.
    explicit QtMessages(QWidget *parent = nullptr);

    void show(const QString &text) override;
    bool askOkCancel(const QString &text, DefaultButton defaultButton) override;

private:
    QWidget *m_parent;
};

} // namespace modcfg
