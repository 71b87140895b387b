// COutlineRecord: the outline the real-time corner search stored from the previous frame, waiting to be confirmed
// by the next one. Its owner keeps it from frame to frame (the service holds one for its preview); a private
// search starts with a clean record. The record also keeps the card type and frame size it was stored for, so a
// search of another type or frame size starts clean.
#pragma once

#include "image/ImageTypes.h"

class COutlineRecord
{
public:
    void Clear() { m_bLastExist = false; }
    // Clears the record when it was stored for another card type or frame size.
    void Bind(int type, int width, int height)
    {
        if (m_bLastExist && (type != m_nType || width != m_nWidth || height != m_nHeight))
            m_bLastExist = false;
        m_nType = type;
        m_nWidth = width;
        m_nHeight = height;
    }
    void Store(const tagPOINT& lt, const tagPOINT& rt, const tagPOINT& lb, const tagPOINT& rb)
    {
        m_LT = lt;
        m_RT = rt;
        m_LB = lb;
        m_RB = rb;
        m_bLastExist = true;
    }
    bool Exists() const { return m_bLastExist; }

    tagPOINT m_LT, m_RT, m_LB, m_RB;
    bool m_bLastExist = false;
    int m_nType = -1;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
