#pragma once
// The program's one mouse pointer, as the old screen pointer worked: busy
// or default, not a stack. Setting it busy twice needs one reset only.

namespace zeltwin::app {

void showBusyPointer(bool busy);

// Busy for the life of the object, default after it.
class BusyPointer {
public:
    BusyPointer() { showBusyPointer(true); }
    ~BusyPointer() { showBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace zeltwin::app
