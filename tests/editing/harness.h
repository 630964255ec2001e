#pragma once

// The main window's flows wired to in-memory seams and a played module.

#include "editingflows.h"
#include "fakemodule.h"
#include "flowguard.h"
#include "inmemoryoptiontree.h"
#include "qtprint.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"
#include "scriptedclock.h"
#include "scriptedserialport.h"
#include "scriptedvalueeditors.h"

namespace modcfg::test {

// A 13-byte configuration: identifier (bytes 0-3), Mode (INT list, byte 4),
// Flags (bit field, byte 5), Delay (INT leaf 1E..E10, bytes 6-7), Key (BIN
// leaf, bytes 8-9), Name (STR leaf, bytes 10-12). "Open" locks nothing,
// "Locked" locks Mode and Flags (presets 2 and 81).
inline const QString TestInfoFile = QStringLiteral(R"(<?xml version="1.0"?>
<CFG>
 <OPTS L="0D">
  <O N="Mode" S="20" L="8" T="INT">
   <L V="0">Off</L>
   <L V="1">On</L>
   <L V="2">Auto</L>
  </O>
  <O N="Flags" S="28" L="8" T="BITFIELD">
   <L V="01" M="01" SV="01" SM="01" RV="00" RM="01">Low</L>
   <L V="80" M="80">High</L>
  </O>
  <O N="Delay" S="30" L="10" T="INT" m="1E" M="E10" U=" s"/>
  <O N="Key" S="40" L="10" T="BIN"/>
  <O N="Name" S="50" L="18" T="STR"/>
 </OPTS>
 <PDF>
  <C N="Open" I="00000001" V="1F" D="0" H="Nothing locked">01000000 01 80 3C00 ABCD 414243</C>
  <C N="Locked" I="00000002" V="1F" D="03">02000000 02 81 3C00 0000 585858</C>
 </PDF>
</CFG>
)");

// Modules of the two predefined configurations, as they read.
inline const QString OpenCfg = QStringLiteral("01000000"
                                              "00"
                                              "80"
                                              "5A00"
                                              "1234"
                                              "616263");
inline const QString LockedCfg = QStringLiteral("02000000"
                                                "00"
                                                "01"
                                                "5A00"
                                                "1234"
                                                "616263");

// The seams come first: the flows are built on them.
struct HarnessSeams
{
    ScriptedSerialPort port;
    // The flows' pauses and read time-outs pass on it, at once.
    ScriptedClock clock{port};
    FakeModule module{port};
    FixedPortChooser chooser;
    RecordingMessages messages;
    RecordingStatusLine status;
    InMemoryOptionTree tree;
    ScriptedValueEditors editors{messages};
    FlowGuard guard;
};

struct Harness : HarnessSeams, EditingFlows
{
    Harness()
        : EditingFlows(port, chooser, messages, status, tree, editors, guard)
    {
        readout.setClock(clock);
        write.setClock(clock);
    }

    // Reads a module with the given document and configuration.
    FlowResult read(const QString &infoFile, const QString &appCfg)
    {
        module.setModule(infoFile, appCfg);
        return readout.readInfo();
    }
    QString edited() const { return StrToHexOf(configuration.deviceInfo().EditedCfg); }

    static QString StrToHexOf(const QByteArray &bytes)
    {
        return QString::fromLatin1(bytes.toHex().toUpper());
    }
};

} // namespace modcfg::test
