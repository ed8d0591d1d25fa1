// The colour key of a colour-filled picture: a 35-value ramp from qlo to
// qhi contoured with palette ipalet and interval qinc, labelled at a
// step of 1, 2 or 5 times a power of ten, in the box (xa, ya)-(xb, yb) of
// fractional frame coordinates. The caller's mapping is kept.
#pragma once

struct ColbarSave {
    float xa_s = 0, xb_s = 0, ya_s = 0, yb_s = 0, qlo_s = 0, qhi_s = 0, qinc_s = 0;
};
inline ColbarSave colbar_save;

void colbar(float xa, float xb, float ya, float yb, float qlo, float qhi, float qinc, int ipalet);
// The room of the labels of the next bar drawn: the frame x they may
// reach on the right when it stands upright, the frame y they may reach
// down to when it lies flat; its labels are drawn smaller where they need
// more. Holds for that one bar.
void colbar_label_limit(float right, float bottom);
// The frame box the last bar was drawn in; false when it drew none.
bool colbar_drawn_box(float& x0, float& x1, float& y0, float& y1);
// The frame box that holds the last bar drawn with its labels.
bool colbar_drawn_reach(float& x0, float& x1, float& y0, float& y1);
// Draws the last bar again from colbar_save, with palette ipalet.
void colbar_redraw(int ipalet);
// How far the labels of the bar drawn in the box reach beyond the box's
// far side (right of a vertical bar, below a horizontal one) when they are
// up to six characters long: the room a caller keeps free beside the box.
float colbar_overhang(float xa, float xb, float ya, float yb);
// The least width of the box of an upright bar from qlo to qhi (interval
// qinc) whose labels all lie inside the box.
float colbar_upright_width(float qlo, float qhi, float qinc);
