// A trackbar control ("msctls_trackbar32"), usually bound to its dialog's control with DDX_Control.
#pragma once

#include "Wnd.h"

class CSliderCtrl : public CWnd {
public:
    // TBM_SETRANGEMIN (no redraw) with nMin, then TBM_SETRANGEMAX (bRedraw) with nMax.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int GetPos() const;
    // Moves the thumb and redraws it.
    void SetPos(int nPos);
};
