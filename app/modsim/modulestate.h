#pragma once

// What the simulated module knows and keeps: its identity texts, its
// configuration, its option definitions document and its UID. What a write
// changes (the configuration) and what a transfer brings (the image) is kept
// in the state folder, so it survives the module's restarts and the
// simulator's.

#include "simoptions.h"

#include <QByteArray>
#include <QString>

namespace modsim {

class ModuleState
{
public:
    explicit ModuleState(const SimOptions &options);

    // Reads the document and a stored configuration; false with a text when
    // the document cannot be read or the state folder cannot be made.
    [[nodiscard]] bool load(QString *error);

    const SimOptions &options() const { return m_options; }
    // The document as sent for GETINFOFILE (line ends as in the file,
    // surrounding blanks and line ends removed; the --raw-info file's bytes
    // untouched).
    const QByteArray &infoDocument() const { return m_infoDocument; }
    // The configuration, one byte per element.
    const QByteArray &configuration() const { return m_configuration; }

    // Takes a new configuration of the same length and stores it in the state
    // folder. False with a text when it does not fit or cannot be stored.
    [[nodiscard]] bool setConfiguration(const QByteArray &configuration, QString *error);

    // Stores a received image in the state folder (and in the --image file);
    // returns the path reported for it, empty with a text on failure.
    QString storeImage(const QByteArray &image, QString *error);

private:
    QString configPath() const;

    SimOptions m_options;
    QByteArray m_infoDocument;
    QByteArray m_configuration;
};

} // namespace modsim
