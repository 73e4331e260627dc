/*
 * Gives calibration layers the figure's speeds and takes them off the global default, so the card
 * receives those speeds.
 */
#include "CalibrationLayers.h"

namespace CalibrationLayers {

namespace {
void Own(LayerData& data, double speed, double jumpSpeed)
{
    data.UseDefault = false;
    data.Vel = speed;
    data.JumpVel = jumpSpeed;
}
}

LayerData FigureLayer(double speed, double jumpSpeed)
{
    LayerData data;
    Own(data, speed, jumpSpeed);
    return data;
}

void SetFigureSpeeds(LayerParamEx& table, double speed, double jumpSpeed)
{
    // As the card interface would: only once there is a default to follow.
    const bool defaultExists = LayerData::GetDefaultLayerData() != nullptr;
    for (LayerData& data : table.m_LayerData) {
        // A layer that follows the default is replaced with a newly built LayerData before Own
        // clears its flag; with no default, the layer keeps its own values.
        if (data.UseDefault && defaultExists)
            data = LayerData();
        Own(data, speed, jumpSpeed);
    }
}

}
