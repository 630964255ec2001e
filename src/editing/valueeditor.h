#pragma once

#include <QObject>
#include <QString>

namespace modcfg {

class Messages;

// What the logic of every value editor has: the dialog's title, the result
// text that goes in and out, OK and Cancel. An editor lives as long as the
// main window and keeps its fields between openings. A view shows the
// fields, hands the editor what the technician typed and calls ok() and
// cancel(); changed() tells it to show the fields anew.
class ValueEditor : public QObject
{
    Q_OBJECT
public:
    // "Value edit" until a caller sets another title.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { setField(m_title, title); }

    QString resultText() const { return m_resultText; }
    void setResultText(const QString &text) { setField(m_resultText, text); }

    // OK pressed. A valid entry becomes the result text and true is returned:
    // hide the dialog. A wrong one shows "Wrong value entered" and the rule
    // through messages and returns false: the dialog stays open.
    virtual bool ok(Messages &messages) = 0;
    // Cancel pressed: nothing changes; hide the dialog.
    void cancel();

signals:
    void changed();

protected:
    explicit ValueEditor(QObject *parent = nullptr);

    // Sets one of the editor's texts and tells the view.
    void setField(QString &field, const QString &text);

private:
    QString m_title;
    QString m_resultText;
};

} // namespace modcfg
