#pragma once

// What "modcfg-cli read" shows of a module: the eleven identity and
// configuration answers and the option tree as the window would show it.
// Collected from a readout and its tree; printed as text or as one JSON
// document (its schema is in the README).

#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace modcfg {

struct ReadSession;

class ReadReport
{
public:
    struct Item
    {
        QString name;  // the value node's text
        QString value; // its tag: the item's V
        bool checked = false;
    };
    struct Option
    {
        int index = -1;  // the option's index in the option definitions
        QString name;    // N
        QString type;    // T
        QString display; // the option node's text after "N:"
        QString value;   // the option node's tag: the value text
        bool locked = false;
        QList<Item> items;
    };

    // The answers are the module's, the tree is the session's.
    static ReadReport collect(const QString &port, const ReadSession &session);

    QString port;
    // Field name ("SN", ...) and answer, in the order the commands are sent.
    QList<QPair<QString, QString>> answers;
    // The fields whose exchange failed (the device went away): the module
    // answered nothing, not even "No answer".
    QStringList notReceived;
    // The option definitions were read and the tree shows a configuration.
    bool loaded = false;
    int configurationLength = 0; // bytes
    QString configuration;       // the write box: upper-case hex
    QStringList predefinedList;  // cmbConfigList
    int predefinedIndex = -1;    // the configuration node's predefined configuration
    QString predefinedName;
    QString predefinedId;
    QString predefinedInfo;
    QList<Option> options; // the visible options, in tree order

    // The fields whose answer was "No answer".
    QStringList unanswered() const;

    // Every text as it is (JSON escapes what needs it); a field not
    // received is null.
    QJsonDocument toJson() const;
    // For a terminal: control characters of the module's texts appear as
    // \t, \r, \n or \xHH (NUL as \x00, ESC as \x1b), never raw; the line
    // breaks of a multi-line answer start indented lines.
    QString toText() const;
};

} // namespace modcfg
