#pragma once

// Inputs that reach faults already found and being mended elsewhere. A target
// skips them so that it keeps looking for new ones; each entry names its
// table row. Remove an entry once the fault is mended.

#include <QByteArray>
#include <QString>

namespace modcfg::fuzz {

// LeadingNumber adds the exponent to the number's magnitude in 64 bits; an
// exponent of 19 digits or more (leading zeros aside) that still fits 64 bits
// overflows that sum ("70.e9223372036854775807"). Rows: LongExponent in
// tests/model/test_functions.cpp.
inline bool hasExponentNear64Bits(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'e' && text[i] != u'E')
            continue;
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        while (j < text.size() && text[j] == u'0')
            ++j;
        qsizetype digits = 0;
        while (j + digits < text.size() && text[j + digits] >= u'0' && text[j + digits] <= u'9')
            ++digits;
        if (digits >= 19)
            return true;
    }
    return false;
}

// A settings file whose last line ends in a lone CR: a write that adds a
// line after it gives that line an LF, which makes the CR part of a CR LF
// line end and drops it from the line's value ("QTY=5\r" read "5\r", then
// "5"). Rows: OtherKeys.LoneCarriageReturnAtTheEnd* in
// tests/settings/test_inifile.cpp.
inline bool endsInLoneCarriageReturn(const QByteArray &file)
{
    return file.endsWith('\r');
}

} // namespace modcfg::fuzz
