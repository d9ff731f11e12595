/*
 * Defines the interface's virtual destructor outside the header, empty.
 */
#include "RunView.h"

RunView::~RunView() = default;
