/*
 * Cuts the received bytes into commands and builds one reply for each. append() only collects;
 * next() takes one line per call, so the caller repeats it until it returns nothing. answer()
 * looks up or changes the module state and names the action that the caller has to carry out after
 * sending the bytes. Once a Boot action is returned, takeRest() gives the caller what arrived
 * behind that line.
 */
#include "lineresponder.h"

#include "modulestate.h"

#include <algorithm>

namespace modsim {

namespace {

// A line this long without CR is noise, not a command.
constexpr qsizetype kMaxLine = 1 << 20;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

LineResponder::LineResponder(ModuleState &state)
    : m_state(state)
{
}

void LineResponder::append(const QByteArray &bytes)
{
    m_pending.append(bytes);
}

QByteArray LineResponder::takeRest()
{
    // The swap leaves the buffer empty, so these bytes are not parsed as a command later.
    QByteArray rest;
    rest.swap(m_pending);
    return rest;
}

std::optional<LineResponder::Reply> LineResponder::next()
{
    for (;;) {
        const qsizetype cr = m_pending.indexOf('\r');
        if (cr < 0) {
            // Without this limit of 1048576 bytes, a stream with no CR would grow the buffer
            // endlessly. A shorter unfinished line stays for the next call.
            if (m_pending.size() > kMaxLine)
                m_pending.clear();
            return std::nullopt;
        }
        QByteArray raw = m_pending.left(cr);
        m_pending.remove(0, cr + 1);
        QByteArray line;
        line.reserve(raw.size());
        for (const char c : raw) {
            // The cast matters where char is signed: bytes from 0x80 up would otherwise be
            // negative and be dropped as control bytes.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                line.append(c);
        }
        if (line.isEmpty())
            continue;

        Reply reply;
        reply.command = QString::fromLatin1(line);
        const SimOptions &o = m_state.options();
        // The option may name the whole line or just its first word: "SETAPPCFG" also matches
        // "SETAPPCFG 0100". The check comes before answer(), so a command that hangs up changes
        // nothing.
        if (!o.vanishOn.isEmpty() &&
            (reply.command == o.vanishOn || reply.command.section(u' ', 0, 0) == o.vanishOn)) {
            reply.action = Reply::Action::Vanish;
            return reply;
        }
        // Called for a silent module too, so a SETAPPCFG is still stored although no reply goes
        // out.
        const QByteArray text = answer(reply.command, &reply.action);
        if (o.silent) {
            // A silent module acts on RUN but sends nothing, so it cannot
            // run a transfer either.
            if (reply.action == Reply::Action::Boot)
                reply.action = Reply::Action::None;
            return reply;
        }
        reply.bytes = line + "\r\n";
        // BOOT gets its echo but no prompt, because the receiver takes over the line from here.
        if (reply.action != Reply::Action::Boot)
            reply.bytes += text + "\r\n> " + o.trailing;
        return reply;
    }
}

// Commands match exactly and in upper case. Only RUN and BOOT set the action; the others leave it
// at None.
QByteArray LineResponder::answer(const QString &line, Reply::Action *action)
{
    const SimOptions &o = m_state.options();
    struct Readout
    {
        const char *command;
        const QString *text;
    };
    const Readout readouts[] = {
        {"GETSN", &o.sn},         {"GETVER", &o.ver},     {"GETNAME", &o.name},
        {"GETPDATE", &o.pdate},   {"GETVIN", &o.vin},     {"GETAPPNAME", &o.appName},
        {"GETAPPVER", &o.appVer}, {"GETHWVER", &o.hwVer}, {"GETUID", &o.uid},
    };
    for (const Readout &r : readouts) {
        if (line == QLatin1String(r.command))
            return r.text->toLatin1();
    }
    if (line == QLatin1String("GETAPPCFG"))
        return o.rawConfigAnswer ? *o.rawConfigAnswer : m_state.configuration().toHex().toUpper();
    if (line == QLatin1String("GETINFOFILE"))
        return m_state.infoDocument();
    if (line == QLatin1String("GETAPPINFO"))
        return o.appInfo.join(QStringLiteral("\r\n")).toLatin1();

    const QLatin1String setCfg("SETAPPCFG ");
    if (line.startsWith(setCfg)) {
        if (o.refuseSetAppCfg)
            return "ERROR: refused";
        const QByteArray hex = line.mid(setCfg.size()).trimmed().toLatin1();
        // Checked by hand because QByteArray::fromHex() skips invalid characters instead of
        // failing.
        if (hex.isEmpty() || !std::all_of(hex.begin(), hex.end(), isHexDigit))
            return "ERROR: not hex";
        // Two digits per byte: an 8-byte configuration needs exactly 16, which also rules out an
        // odd count.
        if (hex.size() != 2 * m_state.configuration().size())
            return "ERROR: bad length";
        QByteArray configuration = QByteArray::fromHex(hex);
        // Stores the complement of one byte, 78 becoming 87, and still answers OK, so the
        // difference shows only when the configuration is read back. A negative index turns this
        // off.
        if (o.storeWrongByte >= 0 && o.storeWrongByte < configuration.size())
            configuration[o.storeWrongByte] = char(~uchar(configuration[o.storeWrongByte]));
        QString error;
        if (!m_state.setConfiguration(configuration, &error))
            return "ERROR: " + error.toLatin1();
        return "OK";
    }
    const QLatin1String clrOtp("CLROTP ");
    if (line.startsWith(clrOtp)) {
        if (line.mid(clrOtp.size()).trimmed().compare(o.uid, Qt::CaseInsensitive) == 0)
            return "OK";
        return "ERROR: wrong uid";
    }
    if (line == QLatin1String("RUN")) {
        *action = Reply::Action::Run;
        return "OK";
    }
    if (line == QLatin1String("BOOT")) {
        *action = Reply::Action::Boot;
        return {};
    }
    return "ERROR: unknown command";
}

} // namespace modsim
