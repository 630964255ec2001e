// The system's serial ports on Windows: the devices of the ports class
// (SetupAPI), each with its device instance path and the port name that
// its device key holds, then every other port that a serial driver entered
// in the serial devices map (a port without a device of the ports class).

#include "systemportenumerator.h"

#include "portname.h"
#include "porttable.h"
#include "systemerror_win.h"

#include <QSet>

#include <windows.h>

#include <setupapi.h>

namespace modcfg {

namespace {

// The ports (COM & LPT) device class.
const GUID PortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

QString RegistryText(HKEY key, const wchar_t *name)
{
    wchar_t value[256] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return QString::fromWCharArray(value).trimmed();
}

QString DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t value[512] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr,
                                             reinterpret_cast<BYTE *>(value),
                                             sizeof value - sizeof(wchar_t), nullptr))
        return {};
    return QString::fromWCharArray(value).trimmed();
}

// "COM" and a number from 1 up, nothing else (not LPT1, not COM0).
int ComNumber(const QString &name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || name.size() < 4)
        return 0;
    for (qsizetype i = 3; i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return 0;
    return PortNumberFromName(name.toUpper());
}

// The COM names of the serial devices map (HARDWARE\DEVICEMAP\SERIALCOMM),
// where every serial driver enters the ports it serves, also those without
// a device of the ports class.
QStringList SerialCommNames()
{
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD nameLength = 255;
        wchar_t value[256] = {};
        DWORD size = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE *>(value), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString text = QString::fromWCharArray(value).trimmed();
        if (ComNumber(text) > 0)
            names << text.toUpper();
    }
    ::RegCloseKey(key);
    return names;
}

} // namespace

PortEnumeration SystemPortEnumerator::enumerate()
{
    PortEnumeration result;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&PortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        result.ok = false;
        result.errorNumber = int(code);
        result.errorText = SystemErrorText(code);
        return result;
    }
    QSet<int> seen;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        wchar_t instance[512] = {};
        if (!::SetupDiGetDeviceInstanceIdW(set, &device, instance, 511, nullptr))
            continue;
        QString name;
        const HKEY key =
            ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key != INVALID_HANDLE_VALUE) {
            name = RegistryText(key, L"PortName").toUpper();
            ::RegCloseKey(key);
        }
        const int number = ComNumber(name);
        if (number == 0 || seen.contains(number))
            continue;
        const QString path = QStringLiteral("\\\\.\\") + name;
        if (!m_table.registerNamedSystemPort(number, path))
            continue;
        seen.insert(number);
        QString description = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
        if (description.isEmpty())
            description = DeviceProperty(set, device, SPDRP_DEVICEDESC);
        if (description.isEmpty())
            description = QStringLiteral("Serial port");
        PortRecord record;
        record.DeviceID = PortTable::portName(number);
        // The instance path already has the form USB\VID_xxxx&PID_yyyy\serial.
        record.PNPDeviceID = QString::fromWCharArray(instance);
        record.Description = description;
        record.stablePath = path;
        // The USB port it hangs on: the first of its location paths
        // (PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(0)).
        if (record.PNPDeviceID.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
            record.usbPath = DeviceProperty(set, device, SPDRP_LOCATION_PATHS);
        result.records << record;
    }
    ::SetupDiDestroyDeviceInfoList(set);

    for (const QString &name : SerialCommNames()) {
        const int number = ComNumber(name);
        const QString path = QStringLiteral("\\\\.\\") + name;
        if (seen.contains(number) || !m_table.registerNamedSystemPort(number, path))
            continue;
        seen.insert(number);
        PortRecord record;
        record.DeviceID = PortTable::portName(number);
        record.PNPDeviceID = pnpDeviceID(false, 0, 0, QString(), name);
        record.Description = QStringLiteral("Serial port on ") + path;
        record.stablePath = path;
        result.records << record;
    }
    return result;
}

} // namespace modcfg
