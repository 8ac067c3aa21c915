#pragma once
// placeholder: the "SQL Connection" dialog
