#pragma once

// The trace of a session: the debug messages of the modcfg.* logging
// categories (every port opened, closed or failing, every command sent,
// every piece of an answer, every transfer step and settings-file access),
// one line each with the time and the category. The window keeps them in
// memory so that a technician can save them for whoever looks into a
// misbehaving module; the command line writes them to standard error
// (--trace).
//
// Qt has one message handler per process: the TraceLog installs its own on
// construction and puts the previous one back on destruction; only one may
// exist at a time (the application's main() owns it): one constructed while
// another exists stays inactive (isActive() false) and receives nothing. Messages of other
// categories go to the previous handler unchanged; modcfg messages go there
// as well when QT_LOGGING_RULES is set (the usual way to see them).

#include <QString>
#include <QStringList>

#include <functional>

namespace modcfg {

class TraceLog
{
public:
    // Where each trace line goes as it comes, besides the memory (may be
    // empty).
    using Sink = std::function<void(const QString &line)>;

    // keep: keep the lines in memory: the last maxLines of them, and no
    // more than maxChars characters in all (the newest line is always kept).
    explicit TraceLog(bool keep, Sink sink = {}, qsizetype maxLines = 500000,
                      qsizetype maxChars = 32 * 1024 * 1024);
    ~TraceLog();
    TraceLog(const TraceLog &) = delete;
    TraceLog &operator=(const TraceLog &) = delete;

    // This trace installed its handler and receives the messages.
    bool isActive() const { return m_active; }

    // Switches the debug messages of every modcfg category on (QT_LOGGING_RULES,
    // when set, still decides).
    static void enableCategories();

    // The lines kept so far, oldest first.
    const QStringList &lines() const { return m_lines; }
    // Lines dropped because more than maxLines or maxChars came.
    qsizetype dropped() const { return m_dropped; }
    // Writes the lines kept to path (UTF-8, one per line). False with error
    // set when the file cannot be written.
    bool save(const QString &path, QString *error) const;

    // Takes one line (for the message handler, and for tests).
    void add(const QString &category, const QString &message);

private:
    bool m_active = false;
    bool m_keep;
    Sink m_sink;
    qsizetype m_maxLines;
    qsizetype m_maxChars;
    QStringList m_lines;
    qsizetype m_chars = 0; // in m_lines
    qsizetype m_dropped = 0;
};

} // namespace modcfg
