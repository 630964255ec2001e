#pragma once

// Runs one modsim for a test, with a private runtime folder (its port
// registrations) and state folder, and reads its standard output line by
// line. The destructor stops it with SIGTERM.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class SimRunner
{
public:
    struct Ready
    {
        QString mode, portName, device;
    };

    SimRunner();
    ~SimRunner();

    // Starts modsim with arguments (plus --state) and waits for "ready".
    [[nodiscard]] bool start(const QStringList &arguments);
    // Ends it with SIGTERM; its exit code, or -1 when it had to be killed.
    int stop();
    // Ends it with SIGKILL, as a crash would: nothing is cleaned up.
    void kill();

    // The next line that begins with prefix (earlier lines are passed over).
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs = 10000);
    std::optional<Ready> waitForReady(int timeoutMs = 10000);

    const Ready &firstReady() const { return m_first; }
    QString runtimeDir() const { return m_runtimeDir; }
    QString portsDir() const { return m_runtimeDir + QStringLiteral("/modcfg/ports"); }
    // Uses another runtime folder from the next start on (to meet another
    // simulator's registrations).
    void setRuntimeDir(const QString &dir) { m_runtimeDir = dir; }
    QString stateDir() const { return m_stateDir; }
    // Uses another state folder from the next start on (to share one).
    void setStateDir(const QString &dir) { m_stateDir = dir; }
    qint64 pid() const { return m_process.processId(); }

    // key=value lines of a registration file, empty when it does not exist.
    QMap<QString, QString> registration(const QString &portName) const;

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_state;
    QString m_runtimeDir;
    QString m_stateDir;
    QProcess m_process;
    QByteArray m_buffer;
    Ready m_first;
};
