#pragma once

#include <QString>

// The connection string of the last successful "OK" of the connection dialog.
// Empty at start; written only by that "OK"; lives for the whole run.
extern QString SelectedConnectionString;
