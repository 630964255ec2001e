/*
 * Builds the text of a synthetic module for the benchmarks to parse, and makes the single edits
 * they time. One loop writes the options and a later one the three configurations; both rely on
 * option n sitting at byte 4 + n, so offsets and data must change together. The text depends only
 * on the option count, which keeps runs comparable.
 */
#include "generatedmodule.h"

#include "deviceinfo.h"
#include "functions.h"
#include "optioncodec.h"

#include <QByteArray>

namespace modcfg::bench {

QString GenerateModule(int options)
{
    // Four identifier bytes, then one byte per option. L carries this in hexadecimal: 2000 options
    // give 7d4.
    const int length = 4 + options;
    QString text;
    text.reserve(options * 420 + 3 * 2 * length + 1024);
    text += QStringLiteral("<?xml version=\"1.0\"?>\n<CFG>\n <OPTS L=\"%1\">\n").arg(length, 0, 16);
    for (int n = 0; n < options; ++n) {
        // Counted in bits, past the 32 of the identifier: option 0 starts at 20 hex, option 1 at
        // 28.
        const QString start = QString::number(32 + 8 * n, 16).toUpper();
        switch (n % 3) {
        case 0:
            text += QStringLiteral("  <O N=\"Rate %1\" S=\"%2\" L=\"8\" T=\"INT\" U=\" kbit/s\">\n")
                        .arg(n)
                        .arg(start);
            for (int k = 0; k < ItemsPerOption; ++k)
                text += QStringLiteral("   <L V=\"%1\">%2</L>\n").arg(k, 0, 16).arg(125 << k);
            break;
        case 1:
            text += QStringLiteral("  <O N=\"Wake-up %1\" S=\"%2\" L=\"8\" T=\"BITFIELD\">\n")
                        .arg(n)
                        .arg(start);
            // One arg() fills both %1, so value and mask are the same single bit, 01 up to 80.
            for (int k = 0; k < ItemsPerOption; ++k)
                text += QStringLiteral("   <L V=\"%1\" M=\"%1\">Source %2</L>\n")
                            .arg(1 << k, 2, 16, QLatin1Char('0'))
                            .arg(k);
            break;
        default:
            text += QStringLiteral("  <O N=\"Block %1\" S=\"%2\" L=\"8\" T=\"BIN\">\n")
                        .arg(n)
                        .arg(start);
            for (int k = 0; k < ItemsPerOption; ++k)
                text += QStringLiteral("   <L V=\"%1\">Pattern %2</L>\n")
                            .arg(17 * k, 2, 16, QLatin1Char('0'))
                            .arg(k);
            break;
        }
        text += QStringLiteral("  </O>\n");
    }
    text += QStringLiteral(" </OPTS>\n <PDF>\n");

    QString visible(options / 4 + 1, QLatin1Char('F'));
    QString locked;
    // Highest digit first, which puts option 0 in the lowest bit of the last digit: 8 options give
    // 81, bits 7 and 0.
    for (int digit = (options + 3) / 4 - 1; digit >= 0; --digit) {
        int nibble = 0;
        for (int b = 0; b < 4; ++b)
            nibble |= ((4 * digit + b) % 7 == 0 ? 1 : 0) << b;
        locked += QLatin1Char("0123456789ABCDEF"[nibble]);
    }
    for (int c = 0; c < 3; ++c) {
        QByteArray data(length, '\0');
        data[0] = char(c + 1);
        // The shift by c gives each option a different value in each variant: option 7 gets 7, 0
        // and 1.
        for (int n = 0; n < options; ++n)
            data[4 + n] = char((n + c) % ItemsPerOption);
        text += QStringLiteral(
                    "  <C N=\"Variant %1\" I=\"%2\" V=\"%3\" D=\"%4\" H=\"Generated\">%5</C>\n")
                    .arg(c)
                    .arg(LongToHex(c + 1), visible, locked, StrToHex(data));
    }
    text += QStringLiteral(" </PDF>\n</CFG>\n");
    return text;
}

void EditOneOption(QByteArray &configuration, const DeviceInfo &info, int edit)
{
    const qsizetype options = info.Options.Items.size();
    // Needs at least one option, or the remainder divides by zero. As 997 is prime, the steps
    // reach every option before repeating unless the count is a multiple of 997: with 2000
    // options, 0, 997, 1994, 991.
    const CfgOption &option = info.Options.Items[(qsizetype(edit) * 997) % options];
    QString value = (edit % 2) ? QStringLiteral("00000003") : QStringLiteral("05");
    if (option.T == QLatin1String("INT"))
        value = QStringLiteral("0000000") + QString::number(edit % 8);
    WriteOptionValue(configuration, option, value);
}

} // namespace modcfg::bench
