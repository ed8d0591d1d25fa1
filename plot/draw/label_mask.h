// Lines that break at contour labels: CONPACK's label boxes gathered in an
// area map of their own (CPLBAM, group 3, identifier -1 inside), and a pen
// whose polylines are drawn through AREAS' masked line drawing (ARDRLN)
// where they cross one of the boxes, and as plain pen moves elsewhere.
#pragma once

#include <vector>

namespace label_mask {

// Begins the area map, empty; label_map() is what CPLBAM adds to.
void begin();
int* label_map();
// Takes the boxes the map holds (after the labelled contours are drawn);
// while recording, notes each as a "label" mark. The number of boxes.
int take_boxes();

// Pen moves in the user coordinates of the mapping in force, as FRSTPT
// and VECTOR make them; end() draws what is left.
struct Pen {
    std::vector<float> xs, ys;
    void move(float x, float y);
    void draw(float x, float y);
    void end();
};

}  // namespace label_mask
