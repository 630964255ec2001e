#pragma once

// The two lists of the port selection window as logic a window shows:
// modules running their application (cmbUSBDevList) and modules whose boot
// loader runs (cmbUSBBootList), their descriptions (the tooltips), the
// selected boot-mode port txtSelPort and whether Select can be pressed.
// After UpdatePortList() each list has at least one entry ("Not Found" when
// nothing matched) and a selected entry, and each description list is
// exactly as long as its list. changed() is emitted after every change.

#include "outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace modcfg {

class Messages;
class PortEnumerator;

struct PortListEntry
{
    QString text;      // the port name, or "Not Found"
    int itemValue = 0; // the port number, 0 for "Not Found"
    QString serial;    // the module's USB serial (UsbSerial), empty when unknown
    bool operator==(const PortListEntry &) const = default;
};

inline const QString NotFound = QStringLiteral("Not Found");
// PNP identity texts: a module running its application, a boot loader.
inline const QString RunningIdentity = QStringLiteral("VID_C252&PID_17");
inline const QString BootIdentity = QStringLiteral("VID_0483&PID_5740");

// The USB serial at the end of a PNP identity USB\VID_xxxx&PID_yyyy\serial:
// the same under both identities of one module. Empty for other identities.
QString UsbSerial(const QString &pnpIdentity);

class PortListModel : public QObject
{
    Q_OBJECT
public:
    // enumerator and messages must outlive the model.
    PortListModel(PortEnumerator &enumerator, Messages &messages, QObject *parent = nullptr);

    // Rescans and refills both lists, sets txtSelPort from the boot list and
    // enables Select. A failure to enumerate is shown as a message and
    // returned as NoPort with that message. Each list
    // selects, in this order: the module being followed into it (below) when
    // it has shown up; the previous selection when the same port with the
    // same module (USB serial) is listed again; that module under another
    // port name (it came back under a new number); the previous port text;
    // else its first entry.
    FlowResult UpdatePortList();

    // "Enter Boot" for the running list's selected module: the boot list
    // selects that module once it shows up there, at this scan or a later
    // one, unless the technician picks a boot list entry first.
    void followSelectedIntoBootList();
    // "Leave Boot": the same for the boot list's selected module and the
    // running list.
    void followSelectedIntoDevList();

    const QList<PortListEntry> &cmbUSBDevList() const { return m_devList; }
    const QList<PortListEntry> &cmbUSBBootList() const { return m_bootList; }
    const QStringList &DevListDescr() const { return m_devListDescr; }
    const QStringList &BootListDescr() const { return m_bootListDescr; }
    // -1 while a list is empty (before the first scan).
    int devListIndex() const { return m_devIndex; }
    int bootListIndex() const { return m_bootIndex; }
    // The selected entry, or an empty entry when none is selected.
    PortListEntry devListSelected() const;
    PortListEntry bootListSelected() const;
    QString devListToolTip() const { return m_devToolTip; }
    QString bootListToolTip() const { return m_bootToolTip; }
    QString txtSelPort() const { return m_txtSelPort; }
    bool isSelectEnabled() const { return m_selectEnabled; }

    // The technician selects an entry of the running list (click, key, or a
    // change of its text): the tooltip follows. Out-of-range indexes are
    // ignored.
    void selectDevListEntry(int index);
    // The same in the boot list (click or key): txtSelPort becomes the
    // entry's text, the tooltip follows and Select is enabled.
    void selectBootListEntry(int index);
    // A change of the boot list's text: only the tooltip follows.
    void bootListTextChanged();
    // Cancel, or the window closed by the technician: txtSelPort empty.
    void clearSelectedPort();

signals:
    void changed();

private:
    void setDevIndex(int index);
    void setBootIndex(int index);

    PortEnumerator &m_enumerator;
    Messages &m_messages;
    QList<PortListEntry> m_devList;
    QList<PortListEntry> m_bootList;
    QStringList m_devListDescr;
    QStringList m_bootListDescr;
    QStringList m_devListSerials; // index-aligned USB serials
    QStringList m_bootListSerials;
    QString m_followIntoDevList; // USB serial of a module being switched, or empty
    QString m_followIntoBootList;
    int m_devIndex = -1;
    int m_bootIndex = -1;
    QString m_devToolTip;
    QString m_bootToolTip;
    QString m_txtSelPort;
    bool m_selectEnabled = false;
};

} // namespace modcfg
