/*
 * Defines the one process-wide string that outlives each connection dialog.
 */
#include "DBConnect/SelectedConnection.h"

QString SelectedConnectionString;
