# Embeds data/catalogue.txt into the library (read by event/EvGetLocText.cpp).
set(ZQ_CATALOGUE_TXT ${PROJECT_SOURCE_DIR}/data/catalogue.txt)
set(ZQ_CATALOGUE_CPP ${PROJECT_BINARY_DIR}/generated/zq_catalogue_data.cpp)
add_custom_command(
  OUTPUT ${ZQ_CATALOGUE_CPP}
  COMMAND ${CMAKE_COMMAND} -DIN=${ZQ_CATALOGUE_TXT} -DOUT=${ZQ_CATALOGUE_CPP}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_catalogue.cmake
  DEPENDS ${ZQ_CATALOGUE_TXT} ${PROJECT_SOURCE_DIR}/cmake/embed_catalogue.cmake
  COMMENT "Embedding the message catalogue"
  VERBATIM)
target_sources(zqmmdb PRIVATE ${ZQ_CATALOGUE_CPP})
