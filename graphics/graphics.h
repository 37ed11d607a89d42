#pragma once
// Drawing API, images and text.
