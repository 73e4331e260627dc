#pragma once

// One axis of a move or homing list. A homing caller fills the axis, the two
// flags and the order from the homing sequence and leaves the doubles 0.
struct AxisMoveStruct
{
    int axis = 0;        // logical axis
    double pos = 0;      // target of a move
    double acc = 0;
    double speed = 0;
    bool bHome = false;  // set in homing lists; the worker does not read it
    // Homing: wait until this axis has finished before the next one starts.
    bool bWait = false;
    // Homing order, smaller first.
    int order = 0;

    bool operator<(const AxisMoveStruct& other) const { return order < other.order; }
};
