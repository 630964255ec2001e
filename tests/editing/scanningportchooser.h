#pragma once

// The port selection without its window, for tests against the simulator:
// scans until a module shows up in the boot list (it may still be
// registering, for at most 15 s) and hands back txtSelPort.

#include "combinedportenumerator.h"
#include "portchooser.h"
#include "portlistmodel.h"
#include "wait.h"

#include <QElapsedTimer>

#include <memory>

namespace modcfg {

class ScanningPortChooser : public PortChooser
{
public:
    ScanningPortChooser(PortTable &table, Messages &messages)
        : m_enumerator(CombinedPortEnumerator::makeDefault(table))
        , m_model(*m_enumerator, messages)
    {
    }

    QString choosePort() override
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            (void)m_model.UpdatePortList();
            if (m_model.txtSelPort().startsWith(QLatin1String("COM")) || timer.elapsed() > 15000)
                return m_model.txtSelPort();
            Wait(100);
        }
    }

private:
    std::unique_ptr<CombinedPortEnumerator> m_enumerator;
    PortListModel m_model;
};

} // namespace modcfg
