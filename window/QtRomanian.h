#pragma once

namespace window {

// Puts Qt's own texts (print, page setup, file and message dialogs, standard buttons) into
// Romanian for the whole application; the first call installs it, later calls do nothing. Call it
// before the first dialog is built.
void installQtRomanian();

} // namespace window
