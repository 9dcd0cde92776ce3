# Test equipment for the 3D stage, none of it part of the application: the strand-accuracy
# measure with its program, the synthetic-subject generator with its program, their tests and
# benchmarks. Included from the top level after the test and benchmark set-up.
set(SUBJECT_MEASURE_DIR ${PROJECT_SOURCE_DIR}/tools/subject)
set(SUBJECT_GEN_DIR ${PROJECT_SOURCE_DIR}/tools/datagen/subject)
# The parallel loop the analysis uses (header only).
set(SUBJECT_PARALLEL_DIR ${PROJECT_SOURCE_DIR}/src)

add_library(strandmeasure STATIC ${SUBJECT_MEASURE_DIR}/strandAccuracy.cpp ${SUBJECT_MEASURE_DIR}/strandText.cpp)
target_include_directories(strandmeasure PUBLIC ${SUBJECT_MEASURE_DIR} PRIVATE ${SUBJECT_PARALLEL_DIR})
target_link_libraries(strandmeasure PUBLIC Threads::Threads)

add_executable(measureStrands ${SUBJECT_MEASURE_DIR}/measureStrands.cpp)
target_link_libraries(measureStrands PRIVATE strandmeasure)

add_library(subjectgen STATIC ${SUBJECT_GEN_DIR}/subjectHead.cpp ${SUBJECT_GEN_DIR}/headDistance.cpp
  ${SUBJECT_GEN_DIR}/hairGrowth.cpp ${SUBJECT_GEN_DIR}/subjectRender.cpp ${SUBJECT_GEN_DIR}/subjectProject.cpp)
target_include_directories(subjectgen PUBLIC ${SUBJECT_GEN_DIR} PRIVATE ${SUBJECT_PARALLEL_DIR})
# The toolkit only for its PNG writer.
target_link_libraries(subjectgen PUBLIC strandmeasure oftoolkit)

add_executable(makeSubject ${SUBJECT_GEN_DIR}/makeSubject.cpp)
target_link_libraries(makeSubject PRIVATE subjectgen)

foreach(src ${PROJECT_SOURCE_DIR}/tests/subject/strandAccuracy_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/subject/syntheticSubject_test.cpp)
  hair_test(${src} FALSE)
  get_filename_component(name ${src} NAME_WE)
  target_link_libraries(${name} PRIVATE subjectgen)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/subject)
endforeach()

add_executable(subject_bench ${PROJECT_SOURCE_DIR}/bench/subject/subject_bench.cpp)
target_link_libraries(subject_bench PRIVATE subjectgen benchmark::benchmark)
target_compile_definitions(subject_bench PRIVATE DATA_DIR="${PROJECT_SOURCE_DIR}/data")
