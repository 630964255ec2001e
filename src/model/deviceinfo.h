#pragma once

// The records of a module's option definitions and the device model that the
// main window holds. Plain structures: arrays are indexed from 0 and carry
// their count beside them. Count normally equals Items.size(); a parse that
// stops in the middle of a record leaves that record in Items uncounted.

#include <QByteArray>
#include <QList>
#include <QString>

namespace modcfg {

// One item of an option: a list value or a bit-field choice. All values are
// cleaned hex text.
struct CfgOptionItem
{
    QString Name; // the L element's text, shown as the item's label
    QString V;    // value; for INT options padded to 8 digits
    QString M;    // mask
    QString SV;   // value ORed in when a bit-field item is checked
    QString SM;   // bits cleared when a bit-field item is checked
    QString RV;   // value ORed in when a bit-field item is unchecked
    QString RM;   // bits cleared when a bit-field item is unchecked
};

// One option: a run of L bits starting at bit S of the configuration.
struct CfgOption
{
    QString N;    // name
    qint32 S = 0; // first bit
    qint32 L = 0; // number of bits
    qint32 ItemCount = 0;
    QList<CfgOptionItem> Items;
    QString T; // "INT", "BIN", "STR" or "BITFIELD"; TypeOf() reads it
    QString m; // minimum (8 hex digits for INT)
    QString M; // maximum (8 hex digits for INT)
    QString U; // unit shown after the value
};

struct CfgOptionList
{
    qint32 Length = 0; // configuration length in bytes
    qint32 Count = 0;
    QList<CfgOption> Items;
};

// A predefined configuration; the module's own configuration joins the list
// as "READED CONFIG" when it is loaded.
struct PredefCfg
{
    QString N;       // name
    QByteArray Data; // the complete configuration, Options.Length bytes
    QString H;       // information text
    QString E;       // hex text, kept with the record
    QString D;       // lock mask: bit n (TestBit order 1) locks option n
    QString V;       // visibility mask: bit n (TestBit order 1) shows option n
    QString I;       // identifier, 8 hex digits
};

struct PredefCfgList
{
    qint32 Count = 0;
    QList<PredefCfg> Items;
};

// The device model: identity answers, the configuration as read, the option
// definitions and the configuration being edited.
struct DeviceInfo
{
    QString AppName;
    QString AppVer;
    QString HWVer;
    QString Name;
    QString Ver;
    QString SN;
    QString PDate;
    QString VIN;
    QString AppCfg;       // the configuration as hex text
    QByteArray EditedCfg; // the configuration being edited
    CfgOptionList Options;
    PredefCfgList Predefs;
    QString InfoFile; // the option definitions document
    QString AppInfo;  // kept as received
};

} // namespace modcfg
