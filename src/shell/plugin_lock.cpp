/*
 * Defines the single lock object shared through LockScope.
 */
#include "shell/plugin_lock.h"

PluginLock g_pluginLock;
