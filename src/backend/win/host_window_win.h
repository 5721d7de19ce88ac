#pragma once

// Makes the window layout and display-mode code use the Windows calls.
void InstallWindowsHostWindowServices();
