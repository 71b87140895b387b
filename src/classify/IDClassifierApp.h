// CIDClassifierApp: the classifier library's one instance, theApp: the document-class classifier and whether it
// has been initialised. It lives from library load to unload; the exported classifier functions work on it.
#pragma once

#include "classify/Classifier.h"

class CIDClassifierApp
{
public:
    bool m_bInit = false;
    CClassifier m_Classifier;
};

extern CIDClassifierApp theApp;
