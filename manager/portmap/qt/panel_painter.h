#pragma once
// Paints the port map's panel scene: the panel picture and the mark stretched without smoothing,
// each LED as a circle filled and outlined in its colour, the legends and port numbers in black in
// the panel font. The painter's state is left as it was.

class QPainter;

namespace kestrin {

struct PanelScene;

void PanelScenePaint(QPainter& painter, const PanelScene& scene);

}  // namespace kestrin
