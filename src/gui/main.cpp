/*
 * Passes the command line to gui_main; a static Qt on Windows also needs its platform plugin
 * linked in.
 */
#include <QtGlobal>

#include "gui/gui_main.h"

#if defined(_WIN32) && defined(VELLORA_STATIC_QT)
#include <QtPlugin>
Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
#endif

int main(int argc, char** argv) { return vellora::gui::gui_main(argc, argv); }
