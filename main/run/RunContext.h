#pragma once
// What the run windows use of the main window: the program folder, the
// parameter store, the device list, the engine's shared state (the request
// slot and its flags), the common routines and the logging settings. Tests
// fill one from their own objects; the program takes the main window's.

#include <QString>

class DataLogger;
class DeviceList;
class LinkEngine;
class ParameterStore;
class frmQZ415_Main;
class mdlQZ415_Common;

struct RunContext {
    QString programFolder;
    ParameterStore& store;
    DeviceList& devices;
    LinkEngine& engine;
    mdlQZ415_Common& common;
    const DataLogger& logger;

    static RunContext of(frmQZ415_Main& main);
};
