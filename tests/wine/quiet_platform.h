// A platform that keeps message boxes as text: no test waits for a click.
#pragma once

#include <string>
#include <vector>

#include "shell/platform.h"

class QuietPlatform : public PortablePlatformServices {
  public:
    QuietPlatform() { SetPlatform(this); }
    ~QuietPlatform() override { SetPlatform(nullptr); }
    void ShowMessageBox(const char* caption, const char* text, bool) override {
        messages.push_back(std::string(caption) + ": " + text);
    }
    std::vector<std::string> messages;
};
