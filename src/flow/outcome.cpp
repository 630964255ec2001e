#include "outcome.h"

namespace modcfg {

QString OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return QStringLiteral("Done");
    case Outcome::Cancelled:
        return QStringLiteral("Cancelled");
    case Outcome::Stopped:
        return QStringLiteral("Stopped");
    case Outcome::Busy:
        return QStringLiteral("Busy");
    case Outcome::NoPort:
        return QStringLiteral("NoPort");
    case Outcome::PortError:
        return QStringLiteral("PortError");
    case Outcome::DeviceGone:
        return QStringLiteral("DeviceGone");
    case Outcome::NoAnswer:
        return QStringLiteral("NoAnswer");
    case Outcome::DefinitionsRefused:
        return QStringLiteral("DefinitionsRefused");
    case Outcome::WrongConfiguration:
        return QStringLiteral("WrongConfiguration");
    case Outcome::TreeFailed:
        return QStringLiteral("TreeFailed");
    case Outcome::NothingChosen:
        return QStringLiteral("NothingChosen");
    case Outcome::EmptyConfiguration:
        return QStringLiteral("EmptyConfiguration");
    case Outcome::ConfigRefused:
        return QStringLiteral("ConfigRefused");
    case Outcome::NoFile:
        return QStringLiteral("NoFile");
    case Outcome::FileUnreadable:
        return QStringLiteral("FileUnreadable");
    case Outcome::TransferFailed:
        return QStringLiteral("TransferFailed");
    case Outcome::NotRecorded:
        return QStringLiteral("NotRecorded");
    case Outcome::RecordNotStored:
        return QStringLiteral("RecordNotStored");
    case Outcome::RecordUnconfirmed:
        return QStringLiteral("RecordUnconfirmed");
    case Outcome::SettingsUnusable:
        return QStringLiteral("SettingsUnusable");
    case Outcome::NoChanges:
        return QStringLiteral("NoChanges");
    case Outcome::Declined:
        return QStringLiteral("Declined");
    case Outcome::WrongModule:
        return QStringLiteral("WrongModule");
    case Outcome::VerifyFailed:
        return QStringLiteral("VerifyFailed");
    case Outcome::FileRefused:
        return QStringLiteral("FileRefused");
    case Outcome::FileNotSaved:
        return QStringLiteral("FileNotSaved");
    case Outcome::ValueRefused:
        return QStringLiteral("ValueRefused");
    case Outcome::Interrupted:
        return QStringLiteral("Interrupted");
    case Outcome::OutputFailed:
        return QStringLiteral("OutputFailed");
    case Outcome::UsageError:
        return QStringLiteral("UsageError");
    }
    return QStringLiteral("Outcome(%1)").arg(int(outcome));
}

} // namespace modcfg
