#pragma once

// Runs one simulated module (the modsim program) for a test.
//
// The simulator gets a private runtime folder (XDG_RUNTIME_DIR), which is
// also set for the test process itself, so discovery in the test finds the
// simulator's ports and nothing of the user's. All ModsimProcess objects of
// one test process share that folder; it is removed when the process ends.
// Give simultaneous simulators different --app-port, --boot-port and
// --serial.
//
// The simulator's standard output is read line by line ("ready app COM201
// /dev/pts/7", "gone COM201", "command GETSN", ...). Every wait* call takes
// the lines in order: a line handed to one wait* call is not handed out
// again, lines() keeps them all. Its standard error goes to the test's.
//
// The destructor stops the simulator with SIGTERM (and kills it if it does
// not end within 5 s).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// The default program, expanded where a test constructs a ModsimProcess.
#ifdef MODSIM_PATH
#define MODCFG_MODSIM_PROGRAM QStringLiteral(MODSIM_PATH)
#else
#define MODCFG_MODSIM_PROGRAM ModsimProcess::defaultProgram()
#endif

namespace modcfg {

class ModsimProcess
{
public:
    struct Ready
    {
        QString mode;     // "app" or "boot"
        QString portName; // "COM201"
        QString device;   // "/dev/pts/7"
    };

    // program: the modsim executable; by default the MODSIM_PATH compile
    // definition of the test, else the MODSIM_PATH environment variable.
    explicit ModsimProcess(const QString &program = MODCFG_MODSIM_PROGRAM);
    ~ModsimProcess();
    ModsimProcess(const ModsimProcess &) = delete;
    ModsimProcess &operator=(const ModsimProcess &) = delete;

    // Starts modsim with arguments and waits for its first "ready" line.
    // False (see errorText()) when it cannot start, ends or says nothing in
    // time.
    [[nodiscard]] bool start(const QStringList &arguments = {}, int timeoutMs = 20000);
    // The first "ready" line, as parsed by start().
    const Ready &firstReady() const { return m_firstReady; }

    // Waits for the next line, not yet handed out, that begins with prefix;
    // the lines before it are passed over. The whole line, or nothing after
    // timeoutMs or when the simulator ended.
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs = 20000);
    // The next "ready" line (with mode when mode is not empty).
    std::optional<Ready> waitForReady(const QString &mode = {}, int timeoutMs = 20000);
    // The next "gone" line's port name.
    std::optional<QString> waitForGone(int timeoutMs = 20000);
    // The next "command" line's text (everything after "command ").
    std::optional<QString> waitForCommand(int timeoutMs = 20000);

    // Every line read so far (reads what is available first).
    QStringList lines();
    // Texts of all "command" lines so far, in order.
    QStringList commands();

    bool isRunning() const;
    // SIGTERM, then waits for the end (kill after 5 s).
    void stop();
    qint64 pid() const;
    QString errorText() const { return m_error; }

    // The runtime folder shared by the test process and its simulators.
    static QString runtimeDir();
    // The MODSIM_PATH environment variable.
    static QString defaultProgram();

private:
    void readAvailable();
    std::optional<QString> takeLine(const QString &prefix);

    QString m_program;
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    int m_next = 0; // index of the first line not yet handed out
    Ready m_firstReady;
    QString m_error;
};

} // namespace modcfg
