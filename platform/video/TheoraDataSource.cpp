/*
 * Gives the abstract byte source its virtual destructor, defined out of line.
 */
#include "platform/video/TheoraDataSource.h"

TheoraDataSource::~TheoraDataSource() = default;
