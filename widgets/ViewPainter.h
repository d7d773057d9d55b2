#pragma once

#include "widgets/ViewDrawing.h"

class QFont;
class QPainter;

namespace zemra {

// Draws `drawing` in the painter's logical pixels, so a view reads the same at any device pixel
// ratio. Texts take `font`'s family at their own point size and sit as the window system's
// text output would place them: centred by whole pixels, from the top or on the bottom edge.
void DrawView(QPainter& painter, const ViewDrawing& drawing, const QFont& font);

}  // namespace zemra
