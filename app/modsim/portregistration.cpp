#include "portregistration.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace modsim {

PortRegistration::~PortRegistration()
{
    unregister();
}

QString PortRegistration::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/modcfg/ports");
}

bool PortRegistration::registerPort(const QString &portName, const QString &pnp,
                                    const QString &description, const QString &device,
                                    QString *error)
{
    unregister();
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("Cannot create ") + dir;
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    const QString path = dir + u'/' + portName + QStringLiteral(".port");
    const QString temporary = path + QStringLiteral(".tmp");
    const QString content = QStringLiteral("name=") + portName + QStringLiteral("\npnp=") + pnp +
                            QStringLiteral("\ndescription=") + description +
                            QStringLiteral("\ndevice=") + device + QStringLiteral("\npid=") +
                            QString::number(::getpid()) + u'\n';
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error =
            QStringLiteral("Cannot write ") + temporary + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QByteArray bytes = content.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        *error = QStringLiteral("Cannot register ") + path;
        return false;
    }
    m_path = path;
    m_portName = portName;
    return true;
}

void PortRegistration::unregister()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
    m_portName.clear();
}

} // namespace modsim
