# The unit families register their type codes from their own objects, which nothing else references: the whole
# library goes in ahead of the ordinary link line, so that units built by code from template XML are there. (The
# LINK_LIBRARY feature cannot be used: the folder loop already links idcard_core without a feature.)
target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:idcard_core>,--no-whole-archive")
