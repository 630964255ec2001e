/*
 * Returns two fixed texts that have to agree: the option definitions and the configuration they
 * describe. The S and L attributes are hexadecimal bit counts, so S="20" is bit 32, the start of
 * byte 4.
 */
#include "builtinmodule.h"

namespace modsim {

QByteArray builtinInfoDocument()
{
    // Bytes 0-3: configuration identifier 00000001; byte 4: speed limit;
    // byte 5: language; bytes 6-7: feature bits.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<CFG>\r\n"
        "  <OPTS L=\"8\">\r\n"
        "    <O N=\"Configuration ID\" S=\"0\" L=\"20\" T=\"BIN\"/>\r\n"
        "    <O N=\"Speed limit\" S=\"20\" L=\"8\" T=\"INT\" m=\"0\" M=\"FA\" U=\"km/h\"/>\r\n"
        "    <O N=\"Language\" S=\"28\" L=\"8\" T=\"INT\">\r\n"
        "      <L V=\"0\">English</L>\r\n"
        "      <L V=\"1\">German</L>\r\n"
        "    </O>\r\n"
        "    <O N=\"Features\" S=\"30\" L=\"10\" T=\"BITFIELD\">\r\n"
        "      <L V=\"0001\" M=\"0001\">Beeper</L>\r\n"
        "      <L V=\"0002\" M=\"0002\">Light sensor</L>\r\n"
        "    </O>\r\n"
        "  </OPTS>\r\n"
        "  <PDF>\r\n"
        "    <C N=\"Built-in module\" I=\"00000001\" V=\"0F\" D=\"01\" "
        "H=\"Configuration of the simulator's built-in module\">0100000078010300</C>\r\n"
        "  </PDF>\r\n"
        "</CFG>");
}

QByteArray builtinConfiguration()
{
    // Must equal the text of the C element above. Byte 4 is 78, a limit of 120; byte 5 is 01,
    // German; bytes 6-7 are 0300, low byte first, so both features are on.
    return QByteArrayLiteral("0100000078010300");
}

} // namespace modsim
