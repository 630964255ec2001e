/*
 * Checks how ParseOptionDefinitions turns a module's XML document into the options, items and
 * predefined configurations of a DeviceInfo. Most tests put a small document together with Doc,
 * run it through Parse and compare the filled record, the ok flag and the reason; tables of cases
 * carry the number, limit, default and label rules. Failures come in two forms: a quiet stop that
 * leaves the reason empty and keeps what was read so far, and a refusal of the document with a
 * reason and no options. The last part feeds in entities, attributes, numbers and masks of extreme
 * size to show that the work stays bounded.
 */
#include "optiondefinitions.h"

#include "modeltestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>

using namespace modcfg;
using namespace modcfg::test;

namespace {

// A configuration of `bytes` bytes, all zero, as the text of a C element.
QString ZeroData(int bytes)
{
    // A byte takes two hex digits, so 16 bytes become 32 zeros.
    return QString(2 * bytes, QLatin1Char('0'));
}

// A document with the given option elements, OPTS L and predefined
// configurations (C elements); a 16-byte configuration unless told otherwise.
QString Doc(const QString &options, const QString &predefs = QString(),
            const QString &length = QStringLiteral("10"))
{
    // The test is for a null string, not an empty one: passing "" gives a PDF element with no
    // configuration. The generated data must fit the hex length, "10" giving 16 bytes, because a C
    // element of another size ends the parse as not ok.
    const QString pdf =
        predefs.isNull()
            ? QStringLiteral("<C I=\"1\">%1</C>").arg(ZeroData(length.toInt(nullptr, 16)))
            : predefs;
    // One arg call with three strings fills the places in a single pass, so a percent sign
    // followed by a digit inside the options is not taken for a place marker.
    return QStringLiteral("<CFG><OPTS L=\"%1\">%2</OPTS><PDF>%3</PDF></CFG>")
        .arg(length, options, pdf);
}

// ---- numbers in hex ----------------------------------------------------------

struct HexNumberCase
{
    const char *text;
    qint32 value;
};

void PrintTo(const HexNumberCase &c, std::ostream *os)
{
    *os << "hex " << c.text;
}

// Two tests run over the same table, so a new row must hold both for an option's start and length
// and for the configuration length.
class HexNumbers : public ::testing::TestWithParam<HexNumberCase>
{
};

TEST_P(HexNumbers, OptionStartAndLengthAreHex)
{
    const auto &c = GetParam();
    const auto p =
        Parse(Doc(QStringLiteral("<O N=\"x\" S=\"%1\" L=\"%1\" T=\"BIN\"/>").arg(c.text)));
    // Guards the index into Items, since a failed EXPECT would let the test go on.
    ASSERT_EQ(p.info.Options.Count, 1);
    EXPECT_EQ(p.info.Options.Items[0].S, c.value);
    EXPECT_EQ(p.info.Options.Items[0].L, c.value);
}

TEST_P(HexNumbers, ConfigurationLengthIsHex)
{
    const auto &c = GetParam();
    const auto p = Parse(QStringLiteral("<CFG><OPTS L=\"%1\"/></CFG>").arg(c.text));
    EXPECT_EQ(p.info.Options.Length, c.value);
    // Without a configuration the parse is not ok, whatever the length; the length read before
    // that is still stored.
    EXPECT_FALSE(p.ok);
}

// Fields of 32 bits from the module keep the signed value the module meant.
constexpr HexNumberCase HexNumberCases[] = {
    {"10", 16},
    {"1a", 26},
    {"0x1A", 26},
    {"0X10", 16},
    {" 1 0 ", 16},
    {"", 0},
    {"7FFFFFFF", INT_MAX},
    {"80000000", INT_MIN},
    {"FFFFFFFF", -1},
    {"123456789", 0x12345678},
};
// Blanks and a 0x prefix are dropped, and of more than eight digits the first eight count:
// 123456789 becomes 0x12345678. Padded text such as an INT minimum keeps the last eight instead.
// Eight digits are taken as a signed 32-bit value, so 80000000 is INT_MIN and FFFFFFFF is -1.
INSTANTIATE_TEST_SUITE_P(Table, HexNumbers, ::testing::ValuesIn(HexNumberCases));

TEST(OptionDefinitions, OptionLandsOnTheThirdByte)
{
    const auto p = Parse(Doc(QStringLiteral("<O N=\"x\" S=\"10\" L=\"8\" T=\"INT\"/>")));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.info.Options.Length, 16);
    // An option's start counts bits while the configuration length counts bytes. S="10" is bit 16,
    // and 16 / 8 = 2 is the third byte when counting from zero.
    EXPECT_EQ(p.info.Options.Items[0].S / 8, 2);
    EXPECT_EQ(p.info.Options.Items[0].S % 8, 0);
}

// ---- INT minimum and maximum ---------------------------------------------------

struct LimitCase
{
    const char *type;
    // Inserted into the O element as it stands, so a case can leave an attribute out altogether,
    // which is not the same as giving it empty.
    const char *attributes; // L, m, M as written in the document
    const char *m;
    const char *M;
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.type << " gives " << c.m << " to " << c.M;
}

class Limits : public ::testing::TestWithParam<LimitCase>
{
};

// Limits are handled as text. For INT they are filled up to eight digits with zeros or cut down to
// the last eight; for other types they stay as written, and a missing one stays empty.
TEST_P(Limits, PaddedForIntOnly)
{
    const auto &c = GetParam();
    const auto p = Parse(Doc(QStringLiteral("<O N=\"x\" T=\"%1\" %2/>").arg(c.type, c.attributes)));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.info.Options.Items[0].m, QString::fromLatin1(c.m));
    EXPECT_EQ(p.info.Options.Items[0].M, QString::fromLatin1(c.M));
}

// A missing maximum is the largest value the option's bits can hold: L="10" is 16 bits, so
// 0000FFFF, and L="1" gives 1. From 32 bits on it stays at FFFFFFFF. A length of zero or below
// gives zero.
constexpr LimitCase LimitCases[] = {
    {"INT", "L=\"10\"", "00000000", "0000FFFF"},
    {"INT", "L=\"10\" m=\"5\"", "00000005", "0000FFFF"},
    {"INT", "L=\"10\" m=\"123456789\"", "23456789", "0000FFFF"},
    {"INT", "L=\"8\" M=\"ab\"", "00000000", "000000ab"}, // neither cleaned nor upper-cased
    {"INT", "L=\"1\"", "00000000", "00000001"},
    {"INT", "L=\"20\"", "00000000", "FFFFFFFF"},
    {"INT", "L=\"28\"", "00000000", "FFFFFFFF"},       // 40 bits: the 32-bit maximum
    {"INT", "L=\"7FFFFFFF\"", "00000000", "FFFFFFFF"}, // from the module, no overflow
    {"INT", "L=\"FFFFFFFF\"", "00000000", "00000000"}, // -1 bits: nothing
    {"INT", "L=\"0\"", "00000000", "00000000"},
    {"BIN", "L=\"10\"", "", ""},
    {"BIN", "L=\"10\" m=\"5\" M=\"x\"", "5", "x"},
    {"int", "L=\"10\"", "", ""}, // types are compared exactly
};
INSTANTIATE_TEST_SUITE_P(Table, Limits, ::testing::ValuesIn(LimitCases));

// ---- item defaults -------------------------------------------------------------

struct ItemCase
{
    const char *option; // T and L
    const char *item;   // attributes of the L element
    // The results expected after defaulting. An empty string means that no value was generated, as
    // for an option too long for a configuration.
    const char *V, *M, *SV, *SM, *RV, *RM;
};

void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << "V " << c.V << " M " << c.M << " RV " << c.RV;
}

class Items : public ::testing::TestWithParam<ItemCase>
{
};

TEST_P(Items, Defaults)
{
    const auto &c = GetParam();
    // The blanks around the item name are deliberate, as the test also expects the label to be
    // trimmed.
    const auto p =
        Parse(Doc(QStringLiteral("<O N=\"x\" %1><L %2> Item name </L></O>").arg(c.option, c.item)));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.info.Options.Items[0].ItemCount, 1);
    const CfgOptionItem &item = p.info.Options.Items[0].Items[0];
    EXPECT_EQ(item.Name, QStringLiteral("Item name"));
    EXPECT_EQ(item.V, QString::fromLatin1(c.V));
    EXPECT_EQ(item.M, QString::fromLatin1(c.M));
    EXPECT_EQ(item.SV, QString::fromLatin1(c.SV));
    EXPECT_EQ(item.SM, QString::fromLatin1(c.SM));
    EXPECT_EQ(item.RV, QString::fromLatin1(c.RV));
    EXPECT_EQ(item.RM, QString::fromLatin1(c.RM));
}

// A missing M becomes a mask of the option's bits: L="C" is 12 bits, so byte 0 is FF and byte 1
// keeps its low four, giving FF0F. SM and RM then copy M, SV copies V, and RV becomes zeros as
// long as the mask. For INT, SV takes V before padding, so it can still hold nine digits where V
// was cut to eight.
constexpr ItemCase ItemCases[] = {
    // INT: V padded to 8 digits, SV keeps V as written.
    {"T=\"INT\" L=\"8\"", "V=\"1\"", "00000001", "FF", "1", "FF", "00", "FF"},
    {"T=\"INT\" L=\"8\"", "V=\"123456789\"", "23456789", "FF", "123456789", "FF", "00", "FF"},
    {"T=\"BIN\" L=\"10\"", "V=\"0x0a 0B\"", "0A0B", "FFFF", "0A0B", "FFFF", "0000", "FFFF"},
    {"T=\"STR\" L=\"18\"", "V=\"abc\"", "ABC", "FFFFFF", "ABC", "FFFFFF", "000000", "FFFFFF"},
    // L not a multiple of 8: the option's bits within its value bytes, byte 0 first.
    {"T=\"BITFIELD\" L=\"4\"", "V=\"1\"", "1", "0F", "1", "0F", "00", "0F"},
    {"T=\"BITFIELD\" L=\"1\"", "V=\"01\"", "01", "01", "01", "01", "00", "01"},
    {"T=\"BITFIELD\" L=\"C\"", "V=\"0100\"", "0100", "FF0F", "0100", "FF0F", "0000", "FF0F"},
    // Everything given: cleaned, nothing defaulted.
    {"T=\"BITFIELD\" L=\"8\"", "V=\"01\" M=\"03\" SV=\"0x02\" SM=\"0f\" RV=\"01\" RM=\"07\"", "01",
     "03", "02", "0F", "01", "07"},
    // SM and RM follow an explicit M.
    {"T=\"BITFIELD\" L=\"8\"", "V=\"01\" M=\"03\"", "01", "03", "01", "03", "00", "03"},
    // An option that cannot fit any configuration gets no generated mask.
    {"T=\"BITFIELD\" L=\"7FFFFFF8\"", "V=\"01\"", "01", "", "01", "", "", ""},
    {"T=\"BITFIELD\" S=\"FFFFFFF8\" L=\"8\"", "V=\"01\"", "01", "", "01", "", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, Items, ::testing::ValuesIn(ItemCases));

// Labels lose XML white space (blank, tab, CR, LF) at both ends, nothing else.
struct LabelCase
{
    // UTF-16 text, so that the table can hold characters beyond Latin-1, such as U+2003, without
    // depending on the encoding of narrow strings.
    const char16_t *text; // the L element's text
    const char16_t *name;
};

void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class Labels : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(Labels, TrimOnlyXmlWhiteSpace)
{
    const auto &c = GetParam();
    // The item needs V="1" although only its label matters here, because an item without a hex
    // value would stop the parse.
    const auto p = Parse(
        Doc(QStringLiteral("<O N=\"x\"><L V=\"1\">%1</L></O>").arg(QString::fromUtf16(c.text))));
    ASSERT_TRUE(p.ok) << p.reason.toStdString();
    EXPECT_EQ(p.info.Options.Items[0].Items[0].Name, QString::fromUtf16(c.name));
}

// A character reference is resolved before trimming and is treated like the character itself, so
// &#160; stays. A label of nothing but white space becomes empty and does not fail the parse.
constexpr LabelCase LabelCases[] = {
    {u" \t\r\nOn \n", u"On"},
    {u"  a  b  ", u"a  b"},
    {u"\u00a0On\u00a0", u"\u00a0On\u00a0"}, // no-break space
    {u"\u0085On\u0085", u"\u0085On\u0085"}, // NEL
    {u" \u2003On\u3000 ", u"\u2003On\u3000"},
    {u"&#160;On&#x85;", u"\u00a0On\u0085"},
    {u" \t ", u""},
};
INSTANTIATE_TEST_SUITE_P(Table, Labels, ::testing::ValuesIn(LabelCases));

// ---- stop conditions -----------------------------------------------------------

TEST(OptionDefinitions, ItemWithoutHexValueStopsTheParse)
{
    // Text that is not hex, an empty value and a missing attribute must all end the parse in the
    // same way.
    for (const char *badV : {"V=\"xyz\"", "V=\"\"", ""}) {
        SCOPED_TRACE(badV);
        const auto p =
            Parse(Doc(QStringLiteral("<O N=\"a\" T=\"INT\" L=\"8\"><L V=\"1\">One</L></O>"
                                     "<O N=\"b\" T=\"INT\" L=\"8\"><L V=\"2\">Two</L><L %1>Bad</L>"
                                     "<L V=\"3\">Three</L></O>"
                                     "<O N=\"c\" T=\"INT\" L=\"8\"/>")
                          .arg(QLatin1String(badV))));
        EXPECT_FALSE(p.ok);
        // This stop gives no reason, so a caller has to look at the result and not at the text to
        // notice it.
        EXPECT_TRUE(p.reason.isEmpty());
        // The first option stays counted, the one being read stays uncounted.
        EXPECT_EQ(p.info.Options.Count, 1);
        // Items holds the unfinished option b as well, one more than Count says. Code that reads a
        // record after a failed parse must go by Count and not by the size of the list.
        ASSERT_EQ(p.info.Options.Items.size(), 2);
        EXPECT_EQ(p.info.Options.Items[1].ItemCount, 1);
        EXPECT_EQ(p.info.Options.Items[1].Items[0].Name, QStringLiteral("Two"));
        // Doc supplied a valid configuration, so a count of zero shows that the stop came before
        // the configurations were read.
        EXPECT_EQ(p.info.Predefs.Count, 0);
    }
}

struct OkCase
{
    const char *what;
    const char *document;
    bool ok;
    // Configurations accepted before the parse ended, which may be more than zero although ok is
    // false.
    int predefs;
};

void PrintTo(const OkCase &c, std::ostream *os)
{
    *os << c.what;
}

class OkFlag : public ::testing::TestWithParam<OkCase>
{
};

TEST_P(OkFlag, Table)
{
    const auto &c = GetParam();
    const auto p = Parse(QString::fromLatin1(c.document));
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(p.info.Predefs.Count, c.predefs);
    // The documents in this table are well-formed XML; what is wrong with their content gives a
    // false result without a reason.
    EXPECT_TRUE(p.reason.isEmpty()) << p.reason.toStdString();
}

// Four bytes are refused even though the data fits the length, while five are accepted. A
// configuration of the wrong size ends the reading: in "C too short" the first one counts, the
// second stops the parse and the valid third is not reached, so the count is 1. FFFFFFFB reads as
// -5.
constexpr OkCase OkCases[] = {
    {"five bytes, one configuration", "<CFG><OPTS L=\"5\"/><PDF><C>0102030405</C></PDF></CFG>",
     true, 1},
    {"blanks and line breaks in the data",
     "<CFG><OPTS L=\"5\"/><PDF><C>\n 01 02\t03\r\n0x04 05 </C></PDF></CFG>", true, 1},
    {"four bytes", "<CFG><OPTS L=\"4\"/><PDF><C>01020304</C></PDF></CFG>", false, 0},
    {"no OPTS", "<CFG><PDF><C>0102030405</C></PDF></CFG>", false, 0},
    {"root is not CFG", "<X><OPTS L=\"5\"/><PDF><C>0102030405</C></PDF></X>", false, 0},
    {"OPTS not under the root", "<CFG><X><OPTS L=\"5\"/></X><PDF><C>0102030405</C></PDF></CFG>",
     false, 0},
    {"no PDF", "<CFG><OPTS L=\"5\"><O N=\"a\"/></OPTS></CFG>", false, 0},
    {"no C", "<CFG><OPTS L=\"5\"><O N=\"a\"/></OPTS><PDF/></CFG>", false, 0},
    {"C too short",
     "<CFG><OPTS L=\"5\"/><PDF><C>0102030405</C><C>01020304</C><C>0102030405</C></PDF></CFG>",
     false, 1},
    {"C too long", "<CFG><OPTS L=\"5\"/><PDF><C>010203040506</C></PDF></CFG>", false, 0},
    {"C with an odd digit count", "<CFG><OPTS L=\"5\"/><PDF><C>01020304050</C></PDF></CFG>", false,
     0},
    {"C not hex", "<CFG><OPTS L=\"5\"/><PDF><C>01020304G5</C></PDF></CFG>", false, 0},
    {"only C children count", "<CFG><OPTS L=\"5\"/><PDF><X>01</X><C>0102030405</C></PDF></CFG>",
     true, 1},
    {"huge length from the module", "<CFG><OPTS L=\"7FFFFFFF\"/><PDF><C>0102030405</C></PDF></CFG>",
     false, 0},
    {"negative length", "<CFG><OPTS L=\"FFFFFFFB\"/><PDF><C>0102030405</C></PDF></CFG>", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, OkFlag, ::testing::ValuesIn(OkCases));

// ---- predefined configurations ---------------------------------------------------

TEST(OptionDefinitions, PredefinedConfigurationDefaults)
{
    // The one option is needed, because without options D, V and E come out as 0. Each
    // configuration holds 16 bytes; the third writes four of them itself and gets 12 zeros.
    const auto p =
        Parse(Doc(QStringLiteral("<O N=\"a\" T=\"INT\" L=\"8\"/>"),
                  QStringLiteral("<C N=\"First\" I=\"0x1\" D=\"0X0a\" V=\"ff ff\" E=\"e\""
                                 " H=\"Info\">%1</C>"
                                 "<C N=\"\" I=\"123456789A\" H=\"\">%2</C>"
                                 "<C D=\"xyz\">01 02 03 04 %3</C>")
                      .arg(ZeroData(16), ZeroData(16), ZeroData(12))));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.info.Predefs.Count, 3);
    const auto &c = p.info.Predefs.Items;

    EXPECT_EQ(c[0].N, QStringLiteral("First"));
    // The identifier is filled up to eight digits, whereas D, V and E are merely cleaned and put
    // in upper case.
    EXPECT_EQ(c[0].I, QStringLiteral("00000001"));
    EXPECT_EQ(c[0].D, QStringLiteral("0A"));
    EXPECT_EQ(c[0].V, QStringLiteral("FFFF"));
    EXPECT_EQ(c[0].E, QStringLiteral("E"));
    EXPECT_EQ(c[0].H, QStringLiteral("Info"));
    EXPECT_EQ(c[0].Data, QByteArray(16, '\0'));

    // An empty name is treated like a missing one. The number in its place is the zero-based
    // position, so the second configuration gets 00000001.
    EXPECT_EQ(c[1].N, QStringLiteral("Unnamed configuration 00000001"));
    // Ten digits were given, and the last eight remain.
    EXPECT_EQ(c[1].I, QStringLiteral("3456789A"));
    EXPECT_EQ(c[1].H, QString()); // present but empty
    EXPECT_EQ(c[1].D, QStringLiteral("0"));
    EXPECT_EQ(c[1].V, QStringLiteral("0"));
    EXPECT_EQ(c[1].E, QStringLiteral("0"));

    EXPECT_EQ(c[2].N, QStringLiteral("Unnamed configuration 00000002"));
    EXPECT_EQ(c[2].H, QStringLiteral("No info about configuration"));
    // Without an identifier the first four data bytes serve as one, lowest byte first: 01 02 03 04
    // reads as 04030201.
    EXPECT_EQ(c[2].I, QStringLiteral("04030201")); // identifier from the data
    EXPECT_EQ(c[2].D, QStringLiteral("0"));        // not hex: as if empty
    EXPECT_EQ(c[2].Data.left(4), Bytes("01020304"));
}

TEST(OptionDefinitions, MasksAreZeroWithoutOptions)
{
    const auto p = Parse(
        Doc(QString(), QStringLiteral("<C D=\"FF\" V=\"FF\" E=\"FF\">%1</C>").arg(ZeroData(16))));
    ASSERT_TRUE(p.ok);
    // The document says FF for the three masks, but with an empty option list they are set to 0.
    EXPECT_EQ(p.info.Predefs.Items[0].D, QStringLiteral("0"));
    EXPECT_EQ(p.info.Predefs.Items[0].V, QStringLiteral("0"));
    EXPECT_EQ(p.info.Predefs.Items[0].E, QStringLiteral("0"));
}

TEST(OptionDefinitions, AttributesAreCaseSensitiveAndOnlyDirectChildrenCount)
{
    // m and M differ by case alone and must not be mixed up. The X elements wrap an item and an
    // option that would be counted if the search went deeper than direct children.
    const auto p = Parse(Doc(QStringLiteral("<O N=\"a\" T=\"INT\" L=\"8\" m=\"1\" M=\"2\" U=\"u\">"
                                            "<L V=\"1\">One<X>!</X></L><X><L V=\"2\">No</L></X></O>"
                                            "<X><O N=\"hidden\"/></X><O N=\"b\"/>")));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.info.Options.Count, 2);
    const CfgOption &a = p.info.Options.Items[0];
    EXPECT_EQ(a.m, QStringLiteral("00000001"));
    EXPECT_EQ(a.M, QStringLiteral("00000002"));
    EXPECT_EQ(a.U, QStringLiteral("u"));
    ASSERT_EQ(a.ItemCount, 1);
    EXPECT_EQ(a.Items[0].Name, QStringLiteral("One!")); // text of all descendants
    EXPECT_EQ(p.info.Options.Items[1].N, QStringLiteral("b"));
    EXPECT_EQ(p.info.Options.Items[1].T, QString());
}

TEST(OptionDefinitions, ReplacesWhatTheRecordHeld)
{
    // The stale counts and entries must be gone after the parse, because a record may be filled
    // again from a new document.
    DeviceInfo info;
    info.Options.Count = 3;
    info.Options.Items.resize(3);
    info.Predefs.Count = 1;
    info.Predefs.Items.resize(1);
    info.InfoFile = QStringLiteral("<CFG><OPTS L=\"5\"/><PDF><C>0102030405</C></PDF></CFG>");
    // Called without a place for the reason, which is optional. A document without options is
    // still ok as long as it has a configuration.
    ASSERT_TRUE(ParseOptionDefinitions(info));
    EXPECT_EQ(info.Options.Count, 0);
    EXPECT_TRUE(info.Options.Items.isEmpty());
    EXPECT_EQ(info.Predefs.Count, 1);
    EXPECT_EQ(info.Predefs.Items.size(), 1);
}

// ---- documents that are not well-formed ----------------------------------------------

TEST(OptionDefinitions, NotWellFormedGivesTheParsersReason)
{
    struct Case
    {
        const char *document;
        const char *where;
    };
    for (const Case c :
         {Case{"<CFG>\n<OPTS L=\"5\">\n</CFG>", "line 3"}, Case{"", "line 1"},
          Case{"not XML at all", "line 1"},
          Case{"<CFG><OPTS L=\"5\"/><PDF><C>0102030405</C></PDF></CFG><X/>", "line 1"}}) {
        SCOPED_TRACE(c.document);
        const auto p = Parse(QString::fromLatin1(c.document));
        EXPECT_FALSE(p.ok);
        EXPECT_TRUE(p.reason.contains(QLatin1String(c.where))) << p.reason.toStdString();
        EXPECT_TRUE(p.reason.contains(QLatin1String("column"))) << p.reason.toStdString();
        // Nothing is kept from a document that is not well-formed. The last case has a complete
        // configuration before the second root element, and its count is still zero, unlike after
        // a quiet stop.
        EXPECT_EQ(p.info.Options.Count, 0);
        EXPECT_TRUE(p.info.Options.Items.isEmpty());
        EXPECT_EQ(p.info.Predefs.Count, 0);
    }
}

// ---- hostile documents ---------------------------------------------------------------

TEST(HostileDocuments, BillionLaughsFailsAtOnce)
{
    QString dtd = QStringLiteral("<!ENTITY lol \"lol\">");
    QString previous = QStringLiteral("lol");
    // Each level names the one before it ten times, so lol9 stands for a billion copies of "lol",
    // three billion characters, from a document of well under a thousand.
    for (int i = 1; i <= 9; ++i) {
        const QString name = QStringLiteral("lol%1").arg(i);
        dtd += QStringLiteral("<!ENTITY %1 \"%2\">")
                   .arg(name, QStringLiteral("&%1;").arg(previous).repeated(10));
        previous = name;
    }
    const auto p = Parse(QStringLiteral("<!DOCTYPE CFG [%1]><CFG><OPTS L=\"5\"><O N=\"&lol9;\"/>"
                                        "</OPTS><PDF><C>0102030405</C></PDF></CFG>")
                             .arg(dtd));
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.reason.contains(QLatin1String("line"))) << p.reason.toStdString();
    EXPECT_TRUE(p.info.Options.Items.isEmpty());
}

// Entities may add 64 Ki characters to a document in all (what a reference
// stands for beyond its own text, here the 3 characters of "&a;"); each
// reference gets an equal share.
struct EntityCase
{
    const char *what;
    int length;     // characters of the one entity
    int references; // how often the item label uses it
    bool loads;
};

void PrintTo(const EntityCase &c, std::ostream *os)
{
    *os << c.what;
}

class EntityBudget : public ::testing::TestWithParam<EntityCase>
{
};

TEST_P(EntityBudget, OrdinaryEntitiesLoadAndBlowUpsFailAtOnce)
{
    const auto &c = GetParam();
    const auto p =
        Parse(QStringLiteral("<!DOCTYPE CFG [<!ENTITY a \"%1\">]><CFG><OPTS L=\"5\"><O N=\"o\">"
                             "<L V=\"1\">%2</L></O></OPTS><PDF><C>0102030405</C></PDF></CFG>")
                  .arg(QString(c.length, QLatin1Char('x')),
                       QStringLiteral("&a;").repeated(c.references)));
    EXPECT_EQ(p.ok, c.loads) << p.reason.toStdString();
    if (c.loads) {
        ASSERT_EQ(p.info.Options.Items.size(), 1);
        // The label must arrive whole: 65 references of 1000 characters make 65000. An accepted
        // document is not cut at the limit.
        EXPECT_EQ(p.info.Options.Items[0].Items[0].Name.size(), qsizetype(c.length) * c.references);
    } else {
        EXPECT_TRUE(p.reason.contains(QLatin1String("expansion limit"))) << p.reason.toStdString();
        EXPECT_TRUE(p.reason.contains(QLatin1String("line"))) << p.reason.toStdString();
        EXPECT_TRUE(p.info.Options.Items.isEmpty());
    }
}

// A reference counts by its text less the 3 characters of "&a;". One of 65539 characters adds
// exactly 65536 and fits; one more does not. At 1000 characters a reference adds 997: the share
// for 65 references is 65536 / 65 = 1008, which is enough, but for 66 it is 992, which is too
// little.
constexpr EntityCase EntityCases[] = {
    {"one entity of 100 characters used once", 100, 1, true},
    {"the whole budget in one reference", 65536 + 3, 1, true},
    {"one character over the budget", 65536 + 4, 1, false},
    {"65 references of 1000 characters", 1000, 65, true},
    {"66 references of 1000 characters", 1000, 66, false},
    {"quadratic blow-up", 1000, 100000, false},
};
INSTANTIATE_TEST_SUITE_P(Table, EntityBudget, ::testing::ValuesIn(EntityCases));

// A reference brings in 1009 characters, the comment marks included, so 100000 of them come to
// about 100 million. QString::arg has no escape for a percent sign, so the declaration is written
// with two and reduced to one before the places are filled.
TEST(HostileDocuments, RepeatedParameterEntitiesFail)
{
    // Each %p; stands for a comment of 1000 characters inside the document type.
    const auto p =
        Parse(QStringLiteral("<!DOCTYPE CFG [<!ENTITY %% p \"<!-- %1 -->\">%2]><CFG><OPTS L=\"5\"/>"
                             "<PDF><C>0102030405</C></PDF></CFG>")
                  .replace(QLatin1String("%%"), QLatin1String("%"))
                  .arg(QString(1000, QLatin1Char('x')), QStringLiteral("%p;").repeated(100000)));
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.reason.contains(QLatin1String("expansion limit"))) << p.reason.toStdString();
}

TEST(HostileDocuments, AttributeDefaultsCopiedIntoEveryElementFail)
{
    // A default of 1000 characters for N, copied into 1000 options.
    const QString dtd = QStringLiteral("<!DOCTYPE CFG [<!ATTLIST O N CDATA \"%1\">]>")
                            .arg(QString(1000, QLatin1Char('n')));
    // Ten options take 10000 characters from the default and load; a thousand take a million and
    // fail, though the document itself grows by just four characters an option.
    const QString few = QStringLiteral("<O/>").repeated(10);
    const QString many = QStringLiteral("<O/>").repeated(1000);
    const QString rest = QStringLiteral("</OPTS><PDF><C>0102030405</C></PDF></CFG>");

    const auto small = Parse(dtd + QStringLiteral("<CFG><OPTS L=\"5\">") + few + rest);
    ASSERT_TRUE(small.ok) << small.reason.toStdString();
    // The last of the ten still has the full default, so the limit does not shorten values in a
    // document that is accepted.
    EXPECT_EQ(small.info.Options.Items[9].N.size(), 1000);

    const auto p = Parse(dtd + QStringLiteral("<CFG><OPTS L=\"5\">") + many + rest);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.reason.contains(QLatin1String("expansion limit"))) << p.reason.toStdString();
    EXPECT_TRUE(p.info.Options.Items.isEmpty());
}

// The reader compares each attribute of an element with every earlier one:
// an element with more than the bound is refused, with its place, before the
// reader sees it; written ones and the document type's defaults alike. Quotes
// and '=' inside values, comments and declarations are not attributes.
TEST(HostileDocuments, ElementsWithTooManyAttributesAreRefused)
{
    // The values hold an equals sign, a single quote and a closing bracket. Counting '=' or ending
    // the tag at the first '>' would give a wrong number.
    const auto attributes = [](int count) {
        QString text;
        for (int n = 0; n < count; ++n)
            text += QStringLiteral(" a%1=\"x='>'\"").arg(n);
        return text;
    };
    const QString rest = QStringLiteral("</OPTS><PDF><C>0102030405</C></PDF></CFG>");
    const QString comment =
        QStringLiteral("<!-- a=1 ") + QStringLiteral("b=2 ").repeated(400) + QStringLiteral("-->");
    const auto at = [&](int count) {
        // N is an attribute as well, so count - 1 generated ones are added to reach the count.
        return Parse(comment + QStringLiteral("<CFG><OPTS L=\"5\">\n<O N=\"Mode\"") +
                     attributes(count - 1) + QStringLiteral("/>") + rest);
    };
    const auto bound = at(int(MaxAttributesPerElement));
    ASSERT_TRUE(bound.ok) << bound.reason.toStdString();
    EXPECT_EQ(bound.info.Options.Items[0].N, QStringLiteral("Mode"));

    const auto over = at(int(MaxAttributesPerElement) + 1);
    EXPECT_FALSE(over.ok);
    // The place is that of the element's opening bracket, right after the line break. The expected
    // text spells out 256, so it has to agree with MaxAttributesPerElement.
    EXPECT_EQ(over.reason, QStringLiteral("The element O has more than 256 attributes (line 2, "
                                          "column 1)"));
    EXPECT_TRUE(over.info.Options.Items.isEmpty());

    // The element O is written without attributes, so the 300 declared defaults alone take it over
    // the bound. The number must stay above MaxAttributesPerElement for the test to mean anything.
    QString defaults = QStringLiteral("<!DOCTYPE CFG [<!ATTLIST O");
    for (int n = 0; n < 300; ++n)
        defaults += QStringLiteral(" d%1 CDATA \"y\"").arg(n);
    defaults += QStringLiteral(">]>");
    const auto declared = Parse(defaults + QStringLiteral("<CFG><OPTS L=\"5\"><O/>") + rest);
    EXPECT_FALSE(declared.ok);
    EXPECT_TRUE(declared.reason.startsWith(QStringLiteral("The element O has more than 256 "
                                                          "attributes")))
        << declared.reason.toStdString();
}

TEST(HostileDocuments, SmallInternalEntitiesStillWork)
{
    // The limits must not turn away ordinary use: a predefined entity in one attribute and a short
    // declared one in another, both replaced by their text.
    const auto p = Parse(QStringLiteral("<!DOCTYPE CFG [<!ENTITY u \"kbit/s\">]><CFG><OPTS L=\"5\">"
                                        "<O N=\"Rate &amp; mode\" U=\"&u;\"/></OPTS>"
                                        "<PDF><C>0102030405</C></PDF></CFG>"));
    ASSERT_TRUE(p.ok) << p.reason.toStdString();
    EXPECT_EQ(p.info.Options.Items[0].N, QStringLiteral("Rate & mode"));
    EXPECT_EQ(p.info.Options.Items[0].U, QStringLiteral("kbit/s"));
}

TEST(HostileDocuments, ExternalEntitiesAreNeverFetched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and can be read, so a parser that did fetch the entity would bring this
    // marker into the item's label.
    file.write("SECRET-MARKER");
    file.close();

    const QString url = QStringLiteral("file://") + secret;
    const auto p =
        Parse(QStringLiteral("<!DOCTYPE CFG [<!ENTITY x SYSTEM \"%1\">]>"
                             "<CFG><OPTS L=\"5\"><O N=\"a\"><L V=\"1\">&x;</L></O></OPTS>"
                             "<PDF><C>0102030405</C></PDF></CFG>")
                  .arg(url));
    // Whether the parse is ok is left open here; what matters is that the option was read and that
    // none of its items carries the file's text.
    ASSERT_EQ(p.info.Options.Items.size(), 1);
    for (const CfgOptionItem &item : p.info.Options.Items[0].Items)
        EXPECT_FALSE(item.Name.contains(QLatin1String("SECRET"))) << item.Name.toStdString();
}

TEST(HostileDocuments, ManyOptionsAreReadCompletely)
{
    // The document is some six million characters long, but they are written out and not produced
    // by entities, so the expansion limit does not apply to them.
    constexpr int Count = 200000;
    const QString document =
        QStringLiteral("<CFG><OPTS L=\"5\">%1</OPTS><PDF><C>0102030405</C>"
                       "</PDF></CFG>")
            .arg(QStringLiteral("<O L=\"8\" T=\"INT\"><L V=\"1\"/></O>").repeated(Count));
    const auto p = Parse(document);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.info.Options.Count, Count);
    // The mask of the last item shows that defaults are still generated at the end of the list:
    // eight bits give FF.
    EXPECT_EQ(p.info.Options.Items.last().Items[0].M, QStringLiteral("FF"));
}

TEST(HostileDocuments, HugeAttributeValuesAreKept)
{
    // Ten Mi characters, used for an option name and for a configuration's H. Written text may
    // exceed the 64 Ki that expansions may add.
    const QString big(10 * 1024 * 1024, QLatin1Char('n'));
    const auto p = Parse(QStringLiteral("<CFG><OPTS L=\"5\"><O N=\"%1\" T=\"INT\" L=\"8\"/></OPTS>"
                                        "<PDF><C H=\"%1\">0102030405</C></PDF></CFG>")
                             .arg(big));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.info.Options.Items[0].N.size(), big.size());
    EXPECT_EQ(p.info.Predefs.Items[0].H.size(), big.size());
}

TEST(HostileDocuments, HugeHexAttributesDoNotOverflow)
{
    // Only the first 8 digits of a number count.
    const QString digits(1024 * 1024, QLatin1Char('F'));
    const auto p =
        Parse(Doc(QStringLiteral("<O N=\"a\" T=\"BITFIELD\" S=\"%1\" L=\"%1\"><L V=\"1\"/></O>")
                      .arg(digits)));
    ASSERT_TRUE(p.ok);
    // The first eight digits are FFFFFFFF, which is -1 as a signed number. With such a length no
    // mask is generated, and the parse stays ok because the configuration is valid.
    EXPECT_EQ(p.info.Options.Items[0].S, -1);
    EXPECT_EQ(p.info.Options.Items[0].L, -1);
}

TEST(HostileDocuments, WideOptionsInAHugeConfigurationAllocateNothing)
{
    // The module claims a configuration of 2^31 - 1 bytes and options of
    // almost as many bits; no configuration in this document can be that
    // long, so no mask of that size is ever made.
    QString options;
    // The lengths go down in steps of 8 bits, so no two options could share a mask. The first
    // would need 0x7FFFFFF8 / 8 = 268435455 bytes.
    for (int i = 0; i < 1000; ++i)
        options += QStringLiteral("<O T=\"BITFIELD\" L=\"%1\"><L V=\"1\"/><L V=\"2\"/></O>")
                       .arg(0x7FFFFFF8 - 8 * i, 0, 16);
    // The configuration is passed in, because the one Doc generates would need two digits for each
    // of the 2^31 - 1 bytes claimed.
    const auto p =
        Parse(Doc(options, QStringLiteral("<C>0102030405</C>"), QStringLiteral("7FFFFFFF")));
    // The five data bytes do not match the claimed length, so the parse fails there, after the
    // thousand options have been read and counted.
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.info.Options.Count, 1000);
    EXPECT_TRUE(p.info.Options.Items[0].Items[0].M.isEmpty());
}

TEST(HostileDocuments, ManyDistinctWideMasksEndTheParse)
{
    // A 4 KB configuration and a thousand options that each fill it with a
    // different width: their generated masks would take far more memory than
    // the document, so the parse stops instead.
    constexpr int Length = 0x1000;
    QString options;
    // Widths run from 32768 bits down to 31769, so no two masks are alike. As hex text one takes
    // about 8000 digits, while the option that causes it takes around 45 characters.
    for (int i = 0; i < 1000; ++i)
        options += QStringLiteral("<O T=\"BITFIELD\" L=\"%1\"><L V=\"1\"/></O>")
                       .arg(Length * 8 - i, 0, 16);
    const auto p = Parse(Doc(options, QStringLiteral("<C>%1</C>").arg(ZeroData(Length)),
                             QString::number(Length, 16)));
    EXPECT_FALSE(p.ok);
    // The exact place of the stop is left open; the test requires just that it comes before the
    // last option is counted.
    EXPECT_LT(p.info.Options.Count, 1000);
}

} // namespace
