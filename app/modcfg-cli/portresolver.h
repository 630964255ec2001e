#pragma once

#include "outcome.h"

#include <QString>

namespace modcfg {

class Messages;
class PortListModel;
class PortTable;
class RecordingPortEnumerator;

// Turns the PORT of a command line into the name of a port: a port name
// exactly (COM202: no leading zeros, nothing after the number), a device
// path (/dev/ttyACM0; one that no scan lists is entered in the port table)
// or serial:<USB serial> (the one module with that USB serial, in whichever
// list it is). Anything else is a usage error that names the nearest port
// listed.
class PortResolver
{
public:
    // The references must outlive the resolver; messages shows why a port
    // was not found.
    PortResolver(PortTable &table, PortListModel &ports, const RecordingPortEnumerator &enumerator,
                 Messages &messages);

    // Resolves given over the port lists of the last scan. Done with name
    // set, UsageError when given is none of the three forms, otherwise
    // NoPort (after the message).
    FlowResult resolve(const QString &given, QString &name);

private:
    FlowResult notFound(const QString &text);
    FlowResult notAPort(const QString &given);
    FlowResult bySerial(const QString &serial, QString &name);
    FlowResult byDevice(const QString &given, QString &name);

    PortTable &m_table;
    PortListModel &m_ports;
    const RecordingPortEnumerator &m_enumerator;
    Messages &m_messages;
};

} // namespace modcfg
