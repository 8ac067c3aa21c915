#include "SelectedConnection.h"

QString SelectedConnectionString;
