#pragma once

#include "LayerData.h"
#include "LayerParamEx.h"

// The layers a calibration figure is marked with carry the speeds chosen for
// the figure. A layer that follows the global default would reach the card
// as the default, speeds included, so the figure's layers follow it no more:
// they take the default's values here and keep the figure's speeds.
namespace CalibrationLayers {

// A copy of the global default layer (the built-in values before there is
// one) with the figure's speeds, as a layer of its own.
LayerData FigureLayer(double speed, double jumpSpeed);

// Every layer of the table with the figure's speeds; a layer that follows
// the global default takes its values first.
void SetFigureSpeeds(LayerParamEx& table, double speed, double jumpSpeed);

}
