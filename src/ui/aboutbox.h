#pragma once

// Help > About: the program, its version and its licence.

#include <QString>

class QWidget;

namespace modcfg {

// The box's text: the name, the version the build was made for, what the
// program is for and the licence.
QString AboutText();

// Shows it modally over parent.
void ShowAboutBox(QWidget *parent);

} // namespace modcfg
