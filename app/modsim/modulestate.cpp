/*
 * Holds the module's document and configuration in memory and mirrors changes to the state folder.
 * load() has to succeed before the rest is used: it fills the document, takes the configuration
 * from the options and then lets a stored one replace it. The length of the configuration from the
 * options is the rule for every later one. The writers go through one helper that replaces a file
 * as a whole.
 */
#include "modulestate.h"

#include "builtinmodule.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace modsim {

namespace {

// QSaveFile writes to a temporary file and renames it in commit(), so a failed or short write
// leaves the old file as it was.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

ModuleState::ModuleState(const SimOptions &options)
    : m_options(options)
{
}

QString ModuleState::configPath() const
{
    return m_options.stateDir + QStringLiteral("/appcfg.hex");
}

bool ModuleState::load(QString *error)
{
    if (m_options.infoFile.isEmpty()) {
        m_infoDocument = builtinInfoDocument();
    } else {
        QFile file(m_options.infoFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Cannot read ") + m_options.infoFile + QStringLiteral(": ") +
                     file.errorString();
            return false;
        }
        m_infoDocument = file.readAll().trimmed();
    }
    // The raw file replaces the document read above, but an info file that is named must still be
    // readable.
    if (!m_options.rawInfoFile.isEmpty()) {
        QFile raw(m_options.rawInfoFile);
        if (!raw.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Cannot read ") + m_options.rawInfoFile + QStringLiteral(": ") +
                     raw.errorString();
            return false;
        }
        m_infoDocument = raw.readAll();
    }
    m_configuration = QByteArray::fromHex(m_options.configHex.toLatin1());

    if (!QDir().mkpath(m_options.stateDir)) {
        *error = QStringLiteral("Cannot create the state folder ") + m_options.stateDir;
        return false;
    }
    // A configuration written earlier wins, as long as it still fits this
    // module (a different document may have changed the length).
    QFile stored(configPath());
    // A stored file that is missing or cannot be opened is no error; the configuration from the
    // options stays.
    if (stored.open(QIODevice::ReadOnly)) {
        const QByteArray hex = stored.readAll().trimmed();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // The second test catches text that fromHex() repaired: "01zz" is 4 characters but gives 1
        // byte, and 4 is not 2.
        if (bytes.size() == m_configuration.size() && hex.size() == 2 * bytes.size())
            m_configuration = bytes;
    }
    return true;
}

bool ModuleState::setConfiguration(const QByteArray &configuration, QString *error)
{
    if (configuration.size() != m_configuration.size()) {
        *error = QStringLiteral("bad length");
        return false;
    }
    // The file comes first: if it cannot be written, the configuration in memory stays unchanged
    // and both still agree.
    if (!writeFile(configPath(), configuration.toHex().toUpper() + '\n', error))
        return false;
    m_configuration = configuration;
    return true;
}

QString ModuleState::storeImage(const QByteArray &image, QString *error)
{
    const QString statePath = m_options.stateDir + QStringLiteral("/image.bin");
    // The copy in the state folder is written first and remains even if the second write fails.
    if (!writeFile(statePath, image, error))
        return {};
    if (m_options.imageFile.isEmpty())
        return statePath;
    if (!writeFile(m_options.imageFile, image, error))
        return {};
    return m_options.imageFile;
}

} // namespace modsim
